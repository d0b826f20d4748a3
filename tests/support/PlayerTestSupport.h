#pragma once
// Shared by the player tests: a clock the test moves by hand, and a wait
// that runs the event loop until a condition holds.
#include "platform/ui/Clock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>

#include <cmath>
#include <cstdint>
#include <functional>

// Stands in for the program's clock while it lives; playback moves only
// when the test moves it.
struct FakeClock final : ui::Clock {
    int64_t now = 5'000'000;
    int64_t Microseconds() override { return now; }
    void advance(double seconds) { now += int64_t(std::llround(seconds * 1e6)); }
    FakeClock() { ui::SetClock(this); }
    ~FakeClock() override { ui::SetClock(nullptr); }
};

// Runs the event loop until the condition holds; false after the timeout.
// (Qt's QTRY_ macros return silently instead of failing a GoogleTest.)
inline bool waitFor(const std::function<bool()>& condition, int timeoutMs = 5000)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (!condition()) {
        if (elapsed.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QTest::qSleep(2);
    }
    return true;
}
