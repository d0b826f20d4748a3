// The stopwatch and the progress sheet, timed by a clock the tests move.
#include "core/Stopwatch.h"
#include "platform/ui/Clock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

// Ticks set by hand; in place while the object lives.
class TickClock final : public ui::Clock {
public:
    explicit TickClock(std::int32_t start = 1000) : ticks(start) { ui::SetClock(this); }
    ~TickClock() override { ui::SetClock(nullptr); }
    std::int64_t Microseconds() override { return 0; }
    std::int32_t Ticks() override { return ticks; }
    void AdvanceSeconds(int seconds) { Advance(seconds * 60); }
    void Advance(std::int64_t by)
    {
        ticks = static_cast<std::int32_t>(static_cast<std::uint32_t>(ticks) + static_cast<std::uint32_t>(by));
    }
    std::int32_t ticks;
};

TEST(Stopwatch, WholeSecondsSinceStartAcrossTheCounterWrap)
{
    struct Case {
        std::int32_t startTicks;
        std::int64_t advance;
        std::int32_t seconds;
    };
    const Case cases[] = {
        {1000, 0, 0},
        {1000, 59, 0},
        {1000, 60, 1},
        {1000, 48 * 60 + 59, 48},
        {std::numeric_limits<std::int32_t>::max() - 30, 150, 2},
        {-90, 180, 3},
    };
    for (const Case& c : cases) {
        TickClock clock(c.startTicks);
        Stopwatch watch;
        watch.start();
        clock.Advance(c.advance);
        EXPECT_EQ(watch.elapsed(), c.seconds) << c.startTicks << " + " << c.advance;
    }
}

} // namespace
