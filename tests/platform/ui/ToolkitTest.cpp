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
        {"quick", 0ms, 10000ms, false}, // a generous bound: the machine may be busy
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
    // The watch is joined before the exception leaves: had it been left
    // running, its bound would pass and the overrun come afterwards.
    std::atomic<bool> overrun{false};
    const auto started = std::chrono::steady_clock::now();
    EXPECT_THROW(ui::RunWithin([] { throw std::runtime_error("teardown"); }, 10000ms, [&] { overrun = true; }),
                 std::runtime_error);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5000ms);
    EXPECT_FALSE(overrun.load());
}

} // namespace
