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

double TimeAtPixel(int x, double duration)
{
    const int p = std::clamp(x - kBarLeft, 0, kBarWidth);
    return double(p) / kBarWidth * duration;
}

double ClampToMovie(double seconds, double duration)
{
    if (std::isnan(seconds))
        return 0;
    return std::clamp(seconds, 0.0, std::max(0.0, duration));
}

} // namespace timeline
