/*
 * Holds decoded pictures under one mutex, with a serial that each `restart` bumps so that pushes
 * from an earlier request are ignored. The take methods remove pictures up to a point and call the
 * space listener outside the lock when they removed any. Pushes wake `waitFor`'s condition
 * variable and call the arrival listener, also outside the lock, so listeners may call back in.
 * `ended_` refuses further pushes under the same serial until `restart` clears it.
 */
#include "platform/media/player/FrameQueue.h"

namespace media {

// `push` does not check the capacity; the decoder's `hasRoom` calls with a limit are what bound
// the queue.
FrameQueue::FrameQueue(std::size_t capacity) : capacity_(capacity) {}

uint64_t FrameQueue::restart()
{
    uint64_t serial;
    {
        std::lock_guard lock(mutex_);
        frames_.clear();
        ended_ = false;
        serial = ++serial_;
    }
    // Waiters under the old serial wake, and their `waitFor` returns false because the serial
    // changed.
    arrived_.notify_all();
    // The queue was just emptied, so the decoder is told there is room.
    notifySpace();
    return serial;
}

uint64_t FrameQueue::serial() const
{
    std::lock_guard lock(mutex_);
    return serial_;
}

VideoFramePtr FrameQueue::takeDue(double position)
{
    VideoFramePtr due;
    {
        std::lock_guard lock(mutex_);
        // Example: with 1.0, 1.5 and 2.0 queued and position 1.6, 1.0 is dropped, 1.5 is returned
        // and 2.0 stays.
        while (!frames_.empty() && frames_.front()->time <= position) {
            due = std::move(frames_.front());
            frames_.pop_front();
        }
    }
    if (due)
        notifySpace();
    return due;
}

VideoFramePtr FrameQueue::takeCovering(double position, bool& known)
{
    VideoFramePtr covering;
    {
        std::lock_guard lock(mutex_);
        bool later = false;
        for (const auto& f : frames_)
            if (f->time > position) {
                later = true;
                break;
            }
        // Without a later picture or the end, a picture still to come could lie at or before
        // `position` and be the one that shows.
        known = later || ended_;
        if (!known)
            return nullptr;
        while (!frames_.empty() && frames_.front()->time <= position) {
            covering = std::move(frames_.front());
            frames_.pop_front();
        }
    }
    if (covering)
        notifySpace();
    return covering;
}

VideoFramePtr FrameQueue::takeFront()
{
    VideoFramePtr front;
    {
        std::lock_guard lock(mutex_);
        if (frames_.empty())
            return nullptr;
        front = std::move(frames_.front());
        frames_.pop_front();
    }
    notifySpace();
    return front;
}

VideoFramePtr FrameQueue::takeInterim()
{
    VideoFramePtr standIn;
    {
        std::lock_guard lock(mutex_);
        while (!frames_.empty() && frames_.front()->interim) {
            standIn = std::move(frames_.front());
            frames_.pop_front();
        }
    }
    if (standIn)
        notifySpace();
    return standIn;
}

std::optional<double> FrameQueue::nextTime() const
{
    std::lock_guard lock(mutex_);
    if (frames_.empty())
        return std::nullopt;
    return frames_.front()->time;
}

bool FrameQueue::atEnd() const
{
    std::lock_guard lock(mutex_);
    return ended_ && frames_.empty();
}

bool FrameQueue::waitFor(uint64_t serial, std::chrono::milliseconds timeout)
{
    std::unique_lock lock(mutex_);
    // True only when the predicate held within the timeout and no restart changed the serial
    // meanwhile.
    return arrived_.wait_for(lock, timeout, [&] {
        return serial_ != serial || !frames_.empty() || ended_;
    }) && serial_ == serial;
}

void FrameQueue::setSpaceListener(std::function<void()> listener)
{
    std::lock_guard lock(mutex_);
    spaceListener_ = std::move(listener);
}

void FrameQueue::setArrivalListener(std::function<void()> listener)
{
    std::lock_guard lock(mutex_);
    arrivalListener_ = std::move(listener);
}

void FrameQueue::push(uint64_t serial, VideoFramePtr frame)
{
    {
        std::lock_guard lock(mutex_);
        // After the end under this serial, further pictures are refused until `restart`.
        if (serial != serial_ || ended_)
            return;
        frames_.push_back(std::move(frame));
    }
    arrived_.notify_all();
    notifyArrival();
}

void FrameQueue::pushEnd(uint64_t serial)
{
    {
        std::lock_guard lock(mutex_);
        if (serial != serial_)
            return;
        ended_ = true;
    }
    arrived_.notify_all();
    notifyArrival();
}

std::size_t FrameQueue::size() const
{
    std::lock_guard lock(mutex_);
    return frames_.size();
}

bool FrameQueue::hasRoom(std::size_t limit) const
{
    std::lock_guard lock(mutex_);
    return frames_.size() < limit;
}

// The listener is copied under the lock and called outside it, so it may take the lock itself.
void FrameQueue::notifySpace()
{
    std::function<void()> listener;
    {
        std::lock_guard lock(mutex_);
        listener = spaceListener_;
    }
    if (listener)
        listener();
}

} // namespace media

namespace media {

void FrameQueue::notifyArrival()
{
    std::function<void()> listener;
    {
        std::lock_guard lock(mutex_);
        listener = arrivalListener_;
    }
    if (listener)
        listener();
}

} // namespace media
