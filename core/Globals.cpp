#include "core/Globals.h"

#include "core/Preferences.h"
#include "platform/media/source/Movie.h"
#include "platform/ui/Text.h"

namespace Globals {

void Release()
{
    splitWin.reset();
    ExporterTypes.clear();
    ExporterTypes.shrink_to_fit();
    progressWin.reset();
    fuseWin.reset();
}

double calcFPS(const media::Movie& movie)
{
    constexpr double unknown = 29.97;
    const double ts = static_cast<double>(movie.TimeScale());

    // The first answer gives the length of the first video sample; the rate
    // comes from the sample found by searching again from the end of it.
    std::int64_t time = 0;
    std::int64_t duration = 0;
    if (!movie.NextKeyFrame(time, duration) || time == -1)
        return unknown;
    time = duration;
    if (!movie.NextKeyFrame(time, duration))
        return unknown;
    if (duration <= 0)
        return unknown;
    return ts / static_cast<double>(duration);
}

std::string calcLength(double seconds, double fps)
{
    // A negative time (the length of a clip marked end before start) shows
    // as the time code of its size behind a minus sign: "-00:00:03:00".
    if (seconds < 0) {
        const std::string size = calcLength(-seconds, fps);
        return size.find_first_not_of("0:.") == std::string::npos ? size : "-" + size;
    }
    const bool fractions = Preferences::LoadBool("fractions");
    // A time that lies on a frame shows that frame. Such times arrive a
    // hair below the frame's start (1.16 s is 1.1599999... in binary, and
    // sums of frame durations and time-base conversions round likewise), so
    // half a millisecond is added before the fields are cut off.
    if (!fractions)
        seconds += 0.0005;
    std::int32_t hours = 0;
    std::int32_t minutes = 0;
    double s = seconds;
    if (seconds >= 60) {
        const double frac = seconds - ui::Floor(seconds);
        minutes = ui::ToInt32(seconds / 60);
        s = ui::ToInt32(seconds) % 60 + frac;
        if (minutes >= 60) {
            hours = minutes / 60;
            minutes = minutes % 60;
        }
    }
    if (fractions)
        return ui::Format(hours, "00\\:") + ui::Format(minutes, "00\\:") + ui::Format(s, "00.00");
    const std::int32_t frame = ui::ToInt32((s - ui::Floor(s)) * fps);
    return ui::Format(hours, "00\\:") + ui::Format(minutes, "00\\:") + ui::Format(ui::Floor(s), "00\\:") + ui::Format(frame, "00");
}

std::string calcSize(std::int64_t bytes)
{
    const std::int64_t kb = bytes / 1024;
    if (kb > 1024)
        return ui::Format(static_cast<double>(kb) / 1024, "###,###.##") + " MB";
    return ui::Format(static_cast<double>(kb), "###,###") + " KB";
}

} // namespace Globals
