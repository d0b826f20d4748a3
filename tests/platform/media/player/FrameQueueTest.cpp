/*
 * Tests the player's picture queue and audio byte queue. FrameQueue tags pushes with a serial from
 * restart and ignores pushes that carry an older serial. takeDue and takeCovering choose pictures
 * by their presentation times. AudioQueue turns byte counts into seconds from its bytes-per-second
 * rate and frame size, and tracks the time of the next unread byte.
 */
#include "platform/media/player/AudioQueue.h"
#include "platform/media/player/FrameQueue.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

using media::FrameQueue;
using media::VideoFrame;
using media::VideoFramePtr;

VideoFramePtr frameAt(double time)
{
    auto f = std::make_shared<VideoFrame>();
    f->time = time;
    return f;
}

// -1 stands for no picture, so absent results compare as plain doubles.
double timeOf(const VideoFramePtr& f) { return f ? f->time : -1; }

// Pictures at 0, 0.25, ... 1.0 under the current serial.
void fill(FrameQueue& queue, int count, bool end = false)
{
    // Pushing under the queue's current serial gets the pictures accepted; restart must have been
    // called first.
    const uint64_t serial = queue.serial();
    for (int i = 0; i < count; ++i)
        queue.push(serial, frameAt(i * 0.25));
    if (end)
        queue.pushEnd(serial);
}

TEST(FrameQueue, TakeDueGivesTheLatestPictureAtOrBeforeTheTimeAndDropsEarlierOnes)
{
    struct Case {
        double position;
        double taken;  // -1: none
        std::optional<double> next;
    };
    // With pictures at 0, 0.25 … 1.0, a position of 0.6 takes 0.5, drops 0 and 0.25, and leaves
    // 0.75 next. At -0.05 nothing is taken and 0 stays first.
    const std::vector<Case> cases = {
        {-0.05, -1, 0.0},
        {0.0, 0.0, 0.25},
        {0.6, 0.5, 0.75},
        {1.0, 1.0, std::nullopt},
        {9.0, 1.0, std::nullopt},
    };
    for (const Case& c : cases) {
        FrameQueue queue(8);
        queue.restart();
        fill(queue, 5);
        EXPECT_EQ(timeOf(queue.takeDue(c.position)), c.taken) << c.position;
        EXPECT_EQ(queue.nextTime(), c.next) << c.position;
    }
}

TEST(FrameQueue, TakeCoveringAnswersOnlyWhenALaterPictureOrTheEndIsQueued)
{
    struct Case {
        double position;
        bool end;
        bool known;
        double taken;
    };
    // At 1.1 with no end mark, the picture at 1.0 can't be confirmed as the last one before it, so
    // the answer is unknown. With the end queued, 1.0 is returned.
    const std::vector<Case> cases = {
        {0.3, false, true, 0.25},
        {0.75, false, true, 0.75},
        {1.1, false, false, -1},  // 1.0 may not be the last picture before it
        {1.1, true, true, 1.0},
        {-1.0, false, true, -1},  // before every queued picture
    };
    for (const Case& c : cases) {
        FrameQueue queue(8);
        queue.restart();
        fill(queue, 5, c.end);
        // Starting known at the opposite of the expected value proves that takeCovering writes it.
        bool known = !c.known;
        EXPECT_EQ(timeOf(queue.takeCovering(c.position, known)), c.taken) << c.position;
        EXPECT_EQ(known, c.known) << c.position;
    }
}

TEST(FrameQueue, ANewSerialDropsQueuedAndLatePictures)
{
    FrameQueue queue(8);
    int spaceCalls = 0;
    queue.setSpaceListener([&] { ++spaceCalls; });
    const uint64_t old = queue.restart();
    fill(queue, 3, true);
    // restart hands out a new serial, clears the queued pictures and the end mark, and wakes the
    // space listener.
    const uint64_t now = queue.restart();
    EXPECT_NE(old, now);
    EXPECT_GT(spaceCalls, 0);  // a decoder waiting for room is woken
    EXPECT_FALSE(queue.atEnd());
    // These pushes carry the old serial, so they are dropped. The size stays 0 and waitFor times
    // out until a picture under the new serial arrives.
    queue.push(old, frameAt(0.5));
    queue.pushEnd(old);
    EXPECT_EQ(queue.size(), 0u);
    EXPECT_FALSE(queue.waitFor(now, std::chrono::milliseconds(1)));
    queue.push(now, frameAt(0.7));
    EXPECT_TRUE(queue.waitFor(now, std::chrono::milliseconds(1)));
    EXPECT_EQ(timeOf(queue.takeFront()), 0.7);
}

TEST(AudioQueue, ReadsInOrderAndKnowsTheTimeOfTheNextByte)
{
    // 100 bytes per second, 2 bytes per sample frame.
    media::AudioQueue queue(100, 2);
    EXPECT_FALSE(queue.headTime());
    std::vector<uint8_t> first(50, 1), second(50, 2);
    // 50 bytes at 100 bytes per second cover 0.5 s, so the chunks span 1.0–1.5 and 1.5–2.0, one
    // second in all.
    queue.push(1.0, first);
    queue.push(1.5, second);
    EXPECT_DOUBLE_EQ(queue.bufferedSeconds(), 1.0);
    std::vector<uint8_t> out(70);
    EXPECT_EQ(queue.read(out.data(), 70), 70u);
    EXPECT_EQ(out[49], 1);
    EXPECT_EQ(out[50], 2);
    // Reading 70 bytes consumes 0.7 s from 1.0, which leaves the head at 1.7.
    EXPECT_DOUBLE_EQ(*queue.headTime(), 1.7);

    // A floor cuts what is queued and what comes later, on whole frames.
    queue.discardBefore(1.91);
    // Frames are 2 bytes (0.02 s), and 1.91 falls inside the frame that starts at 1.9, so that
    // frame is kept.
    EXPECT_DOUBLE_EQ(*queue.headTime(), 1.9);
    // The floor of 1.9 cuts the first 10 bytes (1.8–1.9) of this chunk. That leaves 30 bytes, plus
    // the 10 still queued, for 0.4 s and 40 readable bytes.
    queue.push(1.8, std::vector<uint8_t>(40, 3));  // 1.8 .. 2.2
    EXPECT_NEAR(queue.bufferedSeconds(), 0.1 + 0.3, 1e-9);
    EXPECT_EQ(queue.read(out.data(), 70), 40u);
    EXPECT_DOUBLE_EQ(*queue.headTime(), 2.2);

    // After clear there is no head time, and a read returns 0 bytes.
    queue.clear();
    EXPECT_FALSE(queue.headTime());
    EXPECT_EQ(queue.read(out.data(), 10), 0u);
}

} // namespace
