// The end of the program's toolkit: a teardown that lingers (a host lookup
// nobody can cancel) is cut short after a bound instead of keeping the
// process alive. The process's own end is tried by hand: here the overrun
// only records.
#include "platform/ui/Toolkit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace {

using namespace std::chrono_literals;

TEST(ToolkitEnd, AnOverrunComesOnlyWhenTheWorkOutlastsItsBound)
{
    const struct {
        const char* what;
        std::chrono::milliseconds works, limit;
        bool overrun;
    } cases[] = {
        {"quick", 0ms, 200ms, false},
        {"lingering", 300ms, 20ms, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::atomic<bool> working{false}, overrun{false}, overrunWhileWorking{false};
        ui::RunWithin(
            [&] {
                working = true;
                std::this_thread::sleep_for(c.works);
                working = false;
            },
            c.limit,
            [&] {
                overrunWhileWorking = working.load();
                overrun = true;
            });
        EXPECT_EQ(overrun.load(), c.overrun);
        // Called while the work still runs, not once it has ended.
        EXPECT_EQ(overrunWhileWorking.load(), c.overrun);
    }
}

TEST(ToolkitEnd, AWorkThatThrowsLeavesNoWatchBehind)
{
    bool overrun = false;
    EXPECT_THROW(ui::RunWithin([] { throw std::runtime_error("teardown"); }, 10ms, [&] { overrun = true; }),
                 std::runtime_error);
    std::this_thread::sleep_for(30ms);
    EXPECT_FALSE(overrun);
}

} // namespace
