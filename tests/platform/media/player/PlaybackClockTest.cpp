/*
 * Drives PlaybackClock from a fake time source and checks it against a table of steps. After each
 * start, stop, set, follow or wait, the position and running state must match the expected values.
 */
#include "platform/media/player/PlaybackClock.h"
#include "platform/ui/Clock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Installs itself as the ui clock for its lifetime. It starts at a nonzero microsecond count.
struct FakeClock final : ui::Clock {
    int64_t now = 1'000'000;
    int64_t Microseconds() override { return now; }
    FakeClock() { ui::SetClock(this); }
    ~FakeClock() override { ui::SetClock(nullptr); }
};

struct Step {
    std::string action;  // start, stop, set, follow, wait
    double value;
    double position;     // expected afterwards
    bool running;
};

TEST(PlaybackClock, FollowsTheTimeSourceOnlyWhileRunning)
{
    // The follow steps bound the tolerance: a gap of 0.02 s is left alone, while 0.2 s makes the
    // clock jump.
    const std::vector<Step> steps = {
        {"wait", 2.0, 0.0, false},      // stopped: time passing changes nothing
        {"start", 1.5, 1.5, true},
        {"wait", 0.25, 1.75, true},
        {"set", 4.0, 4.0, true},        // a jump keeps it running
        {"wait", 0.5, 4.5, true},
        {"stop", 0, 4.5, false},
        {"wait", 3.0, 4.5, false},
        {"set", 1.0, 1.0, false},
        {"start", 1.0, 1.0, true},
        {"wait", 0.1, 1.1, true},
        {"follow", 1.12, 1.1, true},    // within tolerance: left alone
        {"follow", 1.3, 1.3, true},     // drifted: jumps to the master
        {"wait", 0.2, 1.5, true},
        {"follow", 0.9, 0.9, true},     // also backwards
    };
    // time is declared before clock, so clock reads the fake source and is destroyed before the
    // source is removed.
    FakeClock time;
    media::PlaybackClock clock;
    for (const Step& s : steps) {
        if (s.action == "start")
            clock.start(s.value);
        else if (s.action == "stop")
            clock.stop();
        else if (s.action == "set")
            clock.setPosition(s.value);
        else if (s.action == "follow")
            clock.follow(s.value);
        else
            time.now += int64_t(s.value * 1e6);
        EXPECT_NEAR(clock.position(), s.position, 1e-9) << s.action << " " << s.value;
        EXPECT_EQ(clock.running(), s.running) << s.action << " " << s.value;
    }
}

} // namespace
