#pragma once
#include "platform/media/codec/LibavPtr.h"

#include <cstdint>

namespace media {

// One decoded picture, ready to draw: 32-bit pixels 0xffRRGGBB in native byte
// order, `width` x `height` of them in rows `stride` bytes apart, to be
// turned `rotation` degrees clockwise when drawn (0, 90, 180, 270). `time`
// is seconds from the movie's start; `aspect` is the width/height ratio to
// show it at, upright (sample aspect included). The pixels live in
// `picture`, a reference to libav's buffer that the scaler wrote (padded as
// FFmpeg allocates pictures). An `interim` picture stands in for the one
// asked for while that one is decoded: a scrub's nearest earlier picture.
// Immutable once made; shared between the decoder thread and the GUI thread.
struct VideoFrame {
    double time = 0;
    int width = 0;
    int height = 0;
    int stride = 0;
    int rotation = 0;
    double aspect = 1;
    bool interim = false;
    FramePtr picture;

    const uint8_t* Pixels() const { return picture ? picture->data[0] : nullptr; }
    // The size upright.
    int ShownWidth() const { return rotation % 180 ? height : width; }
    int ShownHeight() const { return rotation % 180 ? width : height; }
};

} // namespace media
