#pragma once
// Shared by the player tests: a clock the test moves by hand, and a wait
// that runs the event loop until a condition holds.
#include "platform/media/player/FrameQueue.h"
#include "platform/ui/Clock.h"
#include "support/TestMovies.h"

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

// The frame number a player's picture carries (-1 for none); the picture's
// pixels are 32-bit 0xffRRGGBB, bytes B G R X.
inline int FrameNumberShown(const media::VideoFramePtr& frame)
{
    if (!frame)
        return -1;
    media::RgbaImage image;
    image.width = frame->width;
    image.height = frame->height;
    image.pixels.resize(std::size_t(frame->width) * frame->height * 4);
    for (int y = 0; y < frame->height; ++y)
        for (int x = 0; x < frame->width; ++x) {
            const uint8_t* from = frame->Pixels() + std::size_t(y) * frame->stride + x * 4;
            uint8_t* to = image.pixels.data() + (std::size_t(y) * frame->width + x) * 4;
            to[0] = from[2];
            to[1] = from[1];
            to[2] = from[0];
            to[3] = 255;
        }
    return testmovies::FrameNumberOf(image);
}
