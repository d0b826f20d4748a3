/*
 * Buffers decoded sound bytes between a producer and a reader under one mutex. `push` appends
 * time-stamped chunks and `read` copies bytes out in order, across chunk boundaries.
 * `discardBefore` trims queued chunks and also sets a floor that later pushes are cut against.
 * `head_` tracks the movie time of the next unread byte, taken from the front chunk's time plus
 * its read offset. After a read that copied anything, the space listener runs outside the lock.
 */
#include "platform/media/player/AudioQueue.h"

#include <algorithm>
#include <cstring>

namespace media {

// Clamping both rates to at least 1 keeps the divisions by `bytesPerSecond_` and the modulo by
// `bytesPerFrame_` defined.
AudioQueue::AudioQueue(int bytesPerSecond, int bytesPerFrame)
    : bytesPerSecond_(std::max(1, bytesPerSecond)), bytesPerFrame_(std::max(1, bytesPerFrame))
{
}

double AudioQueue::chunkTime(const Chunk& c) const
{
    // Example: a chunk at 2.0 s with offset 44100 at 88200 bytes/s gives 2.5 s.
    return c.time + double(c.offset) / bytesPerSecond_;
}

void AudioQueue::clear()
{
    std::lock_guard lock(mutex_);
    chunks_.clear();
    buffered_ = 0;
    head_.reset();
    // A floor below any real time, so `push` cuts nothing until `discardBefore` sets one.
    floor_ = -1e300;
}

void AudioQueue::push(double time, std::vector<uint8_t> bytes)
{
    if (bytes.empty())
        return;
    std::lock_guard lock(mutex_);
    if (time < floor_) {
        // Example: floor 1.0, time 0.9 and 1000 bytes/s give a skip of 100 bytes. With 4-byte
        // frames that stays 100; the skip is rounded down so interleaved channels stay aligned.
        std::size_t skip = std::size_t(std::min((floor_ - time) * bytesPerSecond_, double(bytes.size())));
        skip -= skip % bytesPerFrame_;
        // A chunk lying wholly before the floor is dropped and `head_` is left as it was.
        if (skip >= bytes.size())
            return;
        bytes.erase(bytes.begin(), bytes.begin() + skip);
        time += double(skip) / bytesPerSecond_;
    }
    buffered_ += bytes.size();
    chunks_.push_back(Chunk{time, std::move(bytes)});
    // `head_` is set only when the queue was empty; otherwise the front chunk still decides it.
    if (chunks_.size() == 1)
        head_ = time;
}

void AudioQueue::discardBefore(double time)
{
    std::lock_guard lock(mutex_);
    floor_ = time;
    trimFront(time);
}

void AudioQueue::trimFront(double time)
{
    while (!chunks_.empty()) {
        Chunk& c = chunks_.front();
        const double end = c.time + double(c.bytes.size()) / bytesPerSecond_;
        if (end <= time) {
            // Only the unread remainder was still counted in `buffered_`.
            buffered_ -= c.bytes.size() - c.offset;
            chunks_.pop_front();
            continue;
        }
        if (chunkTime(c) < time) {
            // The clamp keeps the offset from moving back over bytes already read or past the
            // chunk's end.
            std::size_t skip = std::size_t((time - c.time) * bytesPerSecond_);
            skip -= skip % bytesPerFrame_;
            skip = std::clamp(skip, c.offset, c.bytes.size());
            buffered_ -= skip - c.offset;
            c.offset = skip;
        }
        break;
    }
    if (!chunks_.empty())
        head_ = chunkTime(chunks_.front());
}

std::size_t AudioQueue::read(uint8_t* out, std::size_t max)
{
    std::size_t done = 0;
    {
        std::lock_guard lock(mutex_);
        while (done < max && !chunks_.empty()) {
            Chunk& c = chunks_.front();
            const std::size_t n = std::min(max - done, c.bytes.size() - c.offset);
            std::memcpy(out + done, c.bytes.data() + c.offset, n);
            c.offset += n;
            done += n;
            buffered_ -= n;
            // When the last chunk is popped, `head_` stays at that chunk's end time.
            head_ = chunkTime(c);
            if (c.offset == c.bytes.size())
                chunks_.pop_front();
        }
    }
    // The listener is copied under the lock and called outside it, so it can call back into the
    // queue without deadlocking.
    if (done) {
        std::function<void()> listener;
        {
            std::lock_guard lock(mutex_);
            listener = spaceListener_;
        }
        if (listener)
            listener();
    }
    return done;
}

double AudioQueue::bufferedSeconds() const
{
    std::lock_guard lock(mutex_);
    return double(buffered_) / bytesPerSecond_;
}

std::optional<double> AudioQueue::headTime() const
{
    std::lock_guard lock(mutex_);
    return head_;
}

void AudioQueue::setSpaceListener(std::function<void()> listener)
{
    std::lock_guard lock(mutex_);
    spaceListener_ = std::move(listener);
}

} // namespace media
