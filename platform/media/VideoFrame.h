#pragma once
#include <cstdint>
#include <vector>

namespace media {

// One decoded picture, ready to draw: 32-bit pixels 0xffRRGGBB in native byte
// order, rows `stride` bytes apart. `time` is seconds from the movie's start;
// `aspect` is the width/height ratio to show it at (sample aspect included).
// Immutable once made; shared between the decoder thread and the GUI thread.
struct VideoFrame {
    double time = 0;
    int width = 0;
    int height = 0;
    int stride = 0;
    double aspect = 1;
    std::vector<uint8_t> pixels;
};

} // namespace media
