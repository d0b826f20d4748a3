/*
 * Converts between movie time and timeline pixels, and picks which cut times get a marker. Every
 * pixel function starts from Fraction, so with no duration everything sits at fraction 0.
 * ShownCuts keeps the first of ascending cut times at each cut-marker pixel; EvenCutsShown feeds
 * it evenly spaced cuts, jumping to the next pixel rather than visiting every cut.
 */
#include "split/TimelineScale.h"

#include "platform/ui/Text.h"

#include <algorithm>
#include <cmath>

namespace timeline {

double Fraction(double seconds, double duration)
{
    return duration > 0 ? seconds / duration : 0;
}

int IndicatorPixel(double seconds, double duration)
{
    const int p = ui::ToInt32(ui::Floor(Fraction(seconds, duration) * kBarWidth));
    // Only the movie's end (f = 1) floors to 320, which is drawn at 319.
    return p > kBarWidth - 1 ? p - 1 : p;
}

int StartMarkerPixel(double seconds, double duration, int startPictureWidth)
{
    return ui::ToInt32(ui::Floor(Fraction(seconds, duration) * kBarWidth)) + kBarLeft - startPictureWidth;
}

int EndMarkerPixel(double seconds, double duration, int endPictureWidth)
{
    return ui::ToInt32(ui::Floor(Fraction(seconds, duration) * kBarWidth)) + endPictureWidth;
}

int CutMarkerPixel(double seconds, double duration)
{
    return ui::ToInt32(Fraction(seconds, duration) * kBarWidth + 2);
}

int ClipStartPixel(double seconds, double duration, int startPictureWidth)
{
    return ui::ToInt32(Fraction(seconds, duration) * kBarWidth + kBarLeft - startPictureWidth + 1);
}

int ClipEndPixel(double seconds, double duration)
{
    return ui::ToInt32(Fraction(seconds, duration) * kBarWidth + kBarLeft);
}

void ShownCuts::Add(double seconds)
{
    const int pixel = CutMarkerPixel(seconds, duration_);
    // The empty check keeps the first cut whatever its pixel, since lastPixel_ starts at 0.
    if (!times_.empty() && pixel == lastPixel_)
        return;
    times_.push_back(seconds);
    lastPixel_ = pixel;
}

std::vector<double> EvenCutsShown(double first, double step, std::int64_t count, double duration)
{
    ShownCuts shown(duration);
    const auto at = [&](std::int64_t i) { return first + step * double(i); };
    std::int64_t i = 0;
    while (i < count) {
        const double t = at(i);
        shown.Add(t);
        // All at one pixel, or not ascending: nothing further to show.
        if (!(step > 0) || !(duration > 0))
            break;
        // The first cut at a pixel beyond this one lies at or after the time
        // where the next pixel begins; rounding may put the estimate one
        // cut off either way, which the checks below take back.
        const int pixel = CutMarkerPixel(t, duration);
        // The time where f * 320 + 2 reaches pixel + 1: with duration 320, first 0 and step 0.25,
        // pixel 10 gives next 9 and estimate 36; cut 35 (8.75) is still pixel 10, so i becomes 36
        // (pixel 11).
        const double next = (double(pixel) + 1 - 2) / kBarWidth * duration;
        const double estimate = std::ceil((next - first) / step);
        // At least i + 1, so the loop always advances.
        std::int64_t j = estimate > double(count) ? count : std::max(i + 1, std::int64_t(estimate));
        // Walks back while the cut before j already lies past this pixel, so none is skipped.
        while (j - 1 > i && CutMarkerPixel(at(j - 1), duration) > pixel)
            --j;
        i = j;
    }
    return shown.Times();
}

double TimeAtPixel(int x, double duration)
{
    const int p = std::clamp(x - kBarLeft, 0, kBarWidth);
    return double(p) / kBarWidth * duration;
}

double ClampToMovie(double seconds, double duration)
{
    // std::clamp would return a NaN unchanged.
    if (std::isnan(seconds))
        return 0;
    // The max keeps the upper bound at least 0, as std::clamp requires.
    return std::clamp(seconds, 0.0, std::max(0.0, duration));
}

} // namespace timeline
