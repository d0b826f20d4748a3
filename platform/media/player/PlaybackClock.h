#pragma once
#include <cstdint>

namespace ui {
class Clock;
}

namespace media {

// The position of a playing movie in seconds. While running it advances with
// the program's clock (ui::CurrentClock, which tests replace); stopped it
// holds still. When the movie has a sound output,
// the player lets the clock follow the position of the sound being heard, so
// the picture keeps in step with it; without one the time source alone rules.
// Used on one thread only.
class PlaybackClock {
public:
    PlaybackClock() = default;

    void start(double position);
    void stop();
    void setPosition(double position);
    double position() const;
    bool running() const { return running_; }

    // Jumps to the master position when the clock has drifted from it by more
    // than the tolerance; small differences are left alone so the picture
    // does not jitter with the sound output's coarse reports.
    void follow(double masterPosition, double tolerance = 0.04);

private:
    double elapsed() const;
    static int64_t now();

    bool running_ = false;
    double base_ = 0;         // position at baseMicros_
    int64_t baseMicros_ = 0;  // clock reading when base_ was set
};

} // namespace media
