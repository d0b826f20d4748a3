#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace media {

// Decoded sound on its way from a player's decoder thread to the sound
// output: chunks of interleaved samples in the output's format, each with
// the movie time of its first sample. The output reads bytes in order; the
// queue remembers the time of the next unread byte, from which the player
// knows what is being heard. Thread-safe.
class AudioQueue {
public:
    explicit AudioQueue(int bytesPerSecond, int bytesPerFrame);

    void clear();
    // Sound before the floor set by `discardBefore` is cut off.
    void push(double time, std::vector<uint8_t> bytes);
    // Drops the sound before `time` (whole sample frames), also from what is
    // pushed later.
    void discardBefore(double time);

    // Copies up to `max` bytes out; returns how many.
    std::size_t read(uint8_t* out, std::size_t max);
    double bufferedSeconds() const;
    // Movie time of the next byte to be read; none when nothing was queued
    // since the last clear.
    std::optional<double> headTime() const;
    int bytesPerSecond() const { return bytesPerSecond_; }

    void setSpaceListener(std::function<void()> listener);

private:
    struct Chunk {
        double time;
        std::vector<uint8_t> bytes;
        std::size_t offset = 0;  // bytes already read
    };
    double chunkTime(const Chunk& c) const;
    void trimFront(double time);

    const int bytesPerSecond_;
    const int bytesPerFrame_;
    mutable std::mutex mutex_;
    std::deque<Chunk> chunks_;
    std::size_t buffered_ = 0;
    std::optional<double> head_;
    double floor_ = -1e300;
    std::function<void()> spaceListener_;
};

} // namespace media
