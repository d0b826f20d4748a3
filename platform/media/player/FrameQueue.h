#pragma once
#include "platform/media/player/VideoFrame.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace media {

using VideoFramePtr = std::shared_ptr<const VideoFrame>;

// The small queue of decoded pictures between a player's decoder thread and
// the GUI thread. The decoder pushes pictures in time order under the serial
// of the request it is serving; the GUI starts a new serial for every seek,
// which drops whatever the old request still had queued. The decoder never
// blocks here: it asks `hasRoom` before decoding more and is told through
// the space listener when the GUI has taken pictures out.
class FrameQueue {
public:
    explicit FrameQueue(std::size_t capacity);

    // GUI side.
    uint64_t restart();  // new serial, queue emptied; returns the serial
    uint64_t serial() const;
    // The latest queued picture at or before `position`, dropping the ones
    // before it; null when the first queued picture is later still.
    VideoFramePtr takeDue(double position);
    // The picture that shows at `position` when the queue can tell: one at or
    // before it followed by a later one or by the end. `known` is false when
    // the queue cannot answer (the covering picture may come later).
    VideoFramePtr takeCovering(double position, bool& known);
    VideoFramePtr takeFront();  // null when nothing is queued
    // Takes the stand-in pictures queued first and returns the last of
    // them; null when the first queued picture is no stand-in.
    VideoFramePtr takeInterim();
    std::optional<double> nextTime() const;
    bool atEnd() const;  // the decoder reported the end and nothing is queued
    // Waits up to `timeout` for a picture or the end under `serial`.
    bool waitFor(uint64_t serial, std::chrono::milliseconds timeout);
    void setSpaceListener(std::function<void()> listener);
    // Called on the decoder thread after each push; the GUI posts itself a
    // wake-up from it.
    void setArrivalListener(std::function<void()> listener);

    // Decoder side; both ignore a stale serial.
    void push(uint64_t serial, VideoFramePtr frame);
    void pushEnd(uint64_t serial);
    std::size_t size() const;
    bool hasRoom(std::size_t limit) const;  // fewer than `limit` queued
    std::size_t capacity() const { return capacity_; }

private:
    void notifySpace();
    void notifyArrival();

    const std::size_t capacity_;
    mutable std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<VideoFramePtr> frames_;
    uint64_t serial_ = 0;
    bool ended_ = false;
    std::function<void()> spaceListener_;
    std::function<void()> arrivalListener_;
};

} // namespace media
