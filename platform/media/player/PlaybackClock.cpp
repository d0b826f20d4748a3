/*
 * Keeps a movie position as a base value plus the microseconds read since that base was set;
 * stop() folds the elapsed time into the base, and follow() jumps to a master position only beyond
 * its tolerance.
 */
#include "platform/media/player/PlaybackClock.h"

#include "platform/ui/Clock.h"

#include <cmath>

namespace media {

int64_t PlaybackClock::now()
{
    return ui::Microseconds();
}

double PlaybackClock::elapsed() const
{
    return double(now() - baseMicros_) / 1e6;
}

void PlaybackClock::start(double position)
{
    base_ = position;
    baseMicros_ = now();
    running_ = true;
}

void PlaybackClock::stop()
{
    // Read while still running, so the time played so far is kept.
    base_ = position();
    running_ = false;
}

void PlaybackClock::setPosition(double position)
{
    base_ = position;
    // A running clock counts on from the new position.
    baseMicros_ = now();
}

double PlaybackClock::position() const
{
    return running_ ? base_ + elapsed() : base_;
}

void PlaybackClock::follow(double masterPosition, double tolerance)
{
    if (std::fabs(position() - masterPosition) > tolerance)
        setPosition(masterPosition);
}

} // namespace media
