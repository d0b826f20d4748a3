// Every picture that libswscale writes goes through this class.
//
// libswscale's SIMD code writes whole blocks of pixels: when a row's width is
// not a multiple of the block, it writes past the row's last pixel, and past
// the end of the buffer on the last row. So the destination is never memory
// sized to width x height; it is a picture allocated the way FFmpeg's own
// allocator does it (av_frame_get_buffer: strides rounded up to the SIMD
// alignment, rows padded, the buffer padded past the last row).
//
// One scaler serves one stream of pictures on one thread. It keeps its
// libswscale context while the sizes and formats stay the same.
#pragma once

#include "platform/media/codec/LibavPtr.h"
#include "platform/media/codec/RgbaImage.h"

namespace media {

class PictureScaler {
public:
    // The context that scales `source`'s size and format to width x height
    // in `format`, made anew or kept from the last call; null when
    // libswscale refuses. The caller may set colour details on it before
    // Scale().
    SwsContext* Prepare(const AVFrame& source, int width, int height, AVPixelFormat format, int flags);

    // Scales `source` with the context of the last Prepare() into the
    // scaler's picture and returns it; null on failure. The picture stays
    // the scaler's and is valid until the next call; a caller who keeps a
    // reference to it (av_frame_ref) gets a picture of its own, because the
    // next call writes into fresh memory while the last is still referenced.
    const AVFrame* Scale(const AVFrame& source);

    // Prepare() and Scale() in one.
    const AVFrame* Scale(const AVFrame& source, int width, int height, AVPixelFormat format, int flags);

private:
    SwsContextPtr context_;
    FramePtr picture_;
    int width_ = 0;
    int height_ = 0;
    AVPixelFormat format_ = AV_PIX_FMT_NONE;
};

// Makes `picture` a picture of this size and format that nobody else
// references, allocated as FFmpeg allocates: kept when it already is one,
// else let go (whoever still references it keeps the old memory, which is
// never written again) and allocated anew. False when allocation fails.
bool OwnPicture(FramePtr& picture, int width, int height, AVPixelFormat format);

// The rows of an AV_PIX_FMT_RGBA picture copied out without their padding.
RgbaImage CopyRgbaImage(const AVFrame& picture);

} // namespace media
