// A movie file opened for a window that shows it at once: Start reads the
// file's header on the calling thread (quick whatever the movie's length),
// and a thread of the load's own reads the packets for the exact index
// meanwhile (for Matroska and the other formats without sample tables,
// every packet of the file). The window shows the movie from its header
// (Opened) and takes the movie read whole (Take) once Done.
//
// Ownership and threads: the load owns its thread and everything the
// thread reads; the thread touches nothing else. Start, Opened, Done and
// Take belong to the thread that made the load (the event loop's). Its
// destructor asks the reading to stop, which it does within one packet,
// and waits for the thread: a window that closes, or a program that quits,
// while a movie loads takes the load down with it.
#pragma once

#include "platform/media/source/EditableMovie.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace media {

class StagedIndex;
struct MediaIndex;

class MovieLoad {
public:
    // Null when the file is not a movie as far as its header tells.
    // `beforeReading` runs on the load's thread before the packets are
    // read, with the flag that asks the reading to stop (tests hold the
    // reading there).
    using Hold = std::function<void(const std::atomic<bool>& stop)>;
    static std::unique_ptr<MovieLoad> Start(const std::string& path, Hold beforeReading = {});
    ~MovieLoad();
    MovieLoad(const MovieLoad&) = delete;
    MovieLoad& operator=(const MovieLoad&) = delete;

    // The movie as its header tells (Indexed() false): picture size, frame
    // rate, the duration the header states, and a player can show it; no
    // key frames, data sizes or exports yet.
    const std::shared_ptr<EditableMovie>& Opened() const { return opened_; }
    // True once the packets are read (Take then answers at once).
    bool Done() const { return done_.load(std::memory_order_acquire); }
    // The movie read whole, or null when its packets make no movie after
    // all. Waits for the reading when it is not done yet.
    std::shared_ptr<EditableMovie> Take();

private:
    MovieLoad() = default;
    void Read();

    std::unique_ptr<StagedIndex> build_; // the thread's while it runs
    Hold beforeReading_;
    std::shared_ptr<EditableMovie> opened_;
    std::shared_ptr<const MediaIndex> read_; // written by the thread before done_
    std::atomic<bool> stop_{false};
    std::atomic<bool> done_{false};
    std::thread thread_;
};

} // namespace media
