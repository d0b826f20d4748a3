// bench-scrub: drags a pointer over a movie the way the split window's
// timeline does and measures how often the player's decoder delivers a new
// picture while the pointer moves, and how long after it rests the exact
// frame takes.
//
//   bench-scrub MOVIE [exact]
//
// Pointer events come every 16 ms, each one a new request that supersedes
// the last: a sweep forward over the whole movie in 3 s, a sweep back, and a
// slow back-and-forth within the first ten seconds. "exact" asks for exact
// frames instead of scrubbing, for comparison. Prints the longest time
// without a new picture during each drag and the time to the exact frame
// after it; exit status 1 when a drag went more than 100 ms without one.
#include "platform/media/codec/MemoryReuse.h"
#include "platform/media/player/FrameQueue.h"
#include "platform/media/player/PlayerDecoder.h"
#include "platform/media/source/MediaIndex.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>

using namespace media;
using Clock = std::chrono::steady_clock;

namespace {

constexpr auto kEventEvery = std::chrono::milliseconds(16);
constexpr double kLongestGapAllowed = 0.100;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

struct DragResult {
    double longestGap = 0;  // seconds without a new picture while moving
    int pictures = 0;
    double settle = -1;     // seconds from rest to the exact frame, -1 never
};

DragResult Drag(PlayerDecoder& decoder, FrameQueue& queue, double seconds, const std::function<double(double)>& path,
                bool scrub)
{
    DragResult result;
    const Clock::time_point start = Clock::now();
    Clock::time_point lastPicture = start;
    uint64_t serial = 0;
    auto take = [&](bool moving) {
        bool exact = false;
        while (VideoFramePtr picture = queue.takeFront()) {
            const Clock::time_point now = Clock::now();
            if (moving) {
                result.longestGap = std::max(result.longestGap, Seconds(now - lastPicture));
                lastPicture = now;
                ++result.pictures;
            }
            exact = exact || !picture->interim;
        }
        return exact;
    };
    // Whether the exact picture of the latest request came already, before
    // the pointer came to rest.
    bool exactBeforeRest = false;
    for (Clock::time_point event = start; Seconds(event - start) <= seconds; event += kEventEvery) {
        serial = queue.restart();
        exactBeforeRest = false;
        decoder.seek(path(Seconds(event - start) / seconds), serial, scrub);
        while (Clock::now() < event + kEventEvery) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(event + kEventEvery - Clock::now());
            queue.waitFor(serial, std::max(left, std::chrono::milliseconds(1)));
            exactBeforeRest = take(true) || exactBeforeRest;
        }
    }
    const Clock::time_point rest = Clock::now();
    result.longestGap = std::max(result.longestGap, Seconds(rest - lastPicture));
    if (exactBeforeRest) {
        result.settle = 0;
        return result;
    }
    while (Seconds(Clock::now() - rest) < 10) {
        queue.waitFor(serial, std::chrono::milliseconds(5));
        if (take(false)) {
            result.settle = Seconds(Clock::now() - rest);
            break;
        }
    }
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench-scrub MOVIE [exact]\n");
        return 2;
    }
    media::KeepFreedMemoryForReuse();
    const bool scrub = !(argc > 2 && std::strcmp(argv[2], "exact") == 0);
    FrameQueue queue(12);
    const auto index = BuildMediaIndex(argv[1]);
    auto decoder = index ? PlayerDecoder::open(*index, queue, nullptr, {}) : nullptr;
    if (!decoder || !decoder->info().hasVideo) {
        std::fprintf(stderr, "bench-scrub: cannot play %s\n", argv[1]);
        return 2;
    }
    queue.setSpaceListener(decoder->waker());
    decoder->setDisplaySize(640, 360);  // the split window's player at its widest
    // The window shows the first frame when the movie is loaded: the drags
    // begin with the decoder under way.
    const uint64_t first = queue.restart();
    decoder->seek(0, first);
    while (!queue.takeFront())
        queue.waitFor(first, std::chrono::milliseconds(100));
    const double duration = decoder->info().duration;
    const double span = std::min(10.0, duration);

    struct Sweep {
        const char* name;
        std::function<double(double)> path;  // fraction of the drag -> movie seconds
    };
    const Sweep sweeps[] = {
        {"forward over the movie", [&](double f) { return f * duration; }},
        {"back over the movie", [&](double f) { return (1 - f) * duration; }},
        {"to and fro in 10 s", [&](double f) { return span * (0.5 + 0.45 * std::sin(f * 6 * M_PI)); }},
    };
    bool missed = false;
    std::printf("%-24s %9s %14s %16s %s\n", scrub ? "scrub" : "exact seeks", "pictures", "longest gap", "exact at rest",
                "result");
    for (const Sweep& sweep : sweeps) {
        const DragResult r = Drag(*decoder, queue, 3.0, sweep.path, scrub);
        const bool ok = r.longestGap <= kLongestGapAllowed && r.settle >= 0;
        missed = missed || !ok;
        std::printf("%-24s %9d %12.0f ms %14.0f ms %s\n", sweep.name, r.pictures, r.longestGap * 1000,
                    r.settle * 1000, ok ? "ok" : "MISSED");
    }
    return missed ? 1 : 0;
}
