// A picture as plain pixels: rows top to bottom, four bytes per pixel in the
// order red, green, blue, alpha. The movie layer hands frames out in this
// form so that it stays free of any GUI type.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace media {

struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels; // width * height * 4 bytes

    const uint8_t* Pixel(int x, int y) const { return pixels.data() + (std::size_t(y) * width + x) * 4; }
};

// The picture turned clockwise by 0, 90, 180 or 270 degrees.
RgbaImage Rotated(const RgbaImage& image, int clockwise);

} // namespace media
