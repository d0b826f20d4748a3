/*
 * Turns an RGBA picture by whole quarter turns clockwise, copying each four-byte pixel to where
 * the turn sends it in a new image whose width and height swap for odd quarters.
 */
#include "platform/media/codec/RgbaImage.h"

#include <cstring>

namespace media {

RgbaImage Rotated(const RgbaImage& image, int clockwise)
{
    // Angles reduce to quarter turns modulo four, negatives included: -90 gives -1, then 3, a
    // 270-degree clockwise turn; angles between multiples of 90 truncate toward zero, so 100
    // counts as 90.
    const int quarter = ((clockwise / 90) % 4 + 4) % 4;
    if (quarter == 0 || image.width <= 0 || image.height <= 0)
        return image;
    RgbaImage turned;
    turned.width = quarter == 2 ? image.width : image.height;
    turned.height = quarter == 2 ? image.height : image.width;
    turned.pixels.resize(image.pixels.size());
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            // Where the pixel at (x, y) lands.
            int tx = x, ty = y;
            switch (quarter) {
            case 1: tx = image.height - 1 - y; ty = x; break;
            case 2: tx = image.width - 1 - x; ty = image.height - 1 - y; break;
            default: tx = y; ty = image.width - 1 - x; break;
            }
            std::memcpy(turned.pixels.data() + (std::size_t(ty) * turned.width + tx) * 4, image.Pixel(x, y), 4);
        }
    return turned;
}

} // namespace media
