#include "core/Globals.h"

#include "platform/media/Movie.h"

namespace Globals {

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

} // namespace Globals
