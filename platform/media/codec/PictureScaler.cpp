/*
 * Scales pictures through a cached libswscale context and writes them into a frame the scaler
 * owns. Prepare records the target size and format, and Scale(source) uses them, so Prepare must
 * come first. A failed Prepare clears the context, and the Scale after it returns null. OwnPicture
 * keeps the output frame while it is unshared and of the right shape, and otherwise allocates a
 * fresh one.
 */
#include "platform/media/codec/PictureScaler.h"

#include <cstring>

namespace media {

SwsContext* PictureScaler::Prepare(const AVFrame& source, int width, int height, AVPixelFormat format, int flags)
{
    if (source.width <= 0 || source.height <= 0 || width <= 0 || height <= 0) {
        context_.reset();
        return nullptr;
    }
    // The old context is handed to sws_getCachedContext, which reuses or frees it; when libswscale
    // refuses, the null it returns leaves the scaler with no context.
    context_.reset(sws_getCachedContext(context_.release(), source.width, source.height,
                                        AVPixelFormat(source.format), width, height, format, flags, nullptr,
                                        nullptr, nullptr));
    width_ = width;
    height_ = height;
    format_ = format;
    return context_.get();
}

const AVFrame* PictureScaler::Scale(const AVFrame& source)
{
    if (!context_)
        return nullptr;
    if (!OwnPicture(picture_, width_, height_, format_))
        return nullptr;
    // The whole source height goes in one slice; a result of 0 or below counts as failure.
    if (sws_scale(context_.get(), source.data, source.linesize, 0, source.height, picture_->data,
                  picture_->linesize) <= 0)
        return nullptr;
    return picture_.get();
}

const AVFrame* PictureScaler::Scale(const AVFrame& source, int width, int height, AVPixelFormat format, int flags)
{
    if (!Prepare(source, width, height, format, flags))
        return nullptr;
    return Scale(source);
}

bool OwnPicture(FramePtr& picture, int width, int height, AVPixelFormat format)
{
    // av_frame_is_writable is false while another reference exists, so a referenced frame is left
    // to its holder and replaced.
    if (picture && picture->buf[0] && av_frame_is_writable(picture.get()) && picture->width == width &&
        picture->height == height && picture->format == format)
        return true;
    picture = MakeFrame();
    if (!picture)
        return false;
    picture->width = width;
    picture->height = height;
    picture->format = format;
    // Alignment 0 lets libav choose its own stride alignment and padding.
    if (av_frame_get_buffer(picture.get(), 0) < 0) {
        picture.reset();
        return false;
    }
    return true;
}

RgbaImage CopyRgbaImage(const AVFrame& picture)
{
    RgbaImage image;
    if (picture.format != AV_PIX_FMT_RGBA || picture.width <= 0 || picture.height <= 0)
        return image;
    image.width = picture.width;
    image.height = picture.height;
    // Rows without padding: width 3 gives 12 bytes a row, even when linesize is larger.
    const std::size_t row = std::size_t(picture.width) * 4;
    image.pixels.resize(row * std::size_t(picture.height));
    for (int y = 0; y < picture.height; ++y)
        std::memcpy(image.pixels.data() + row * std::size_t(y), picture.data[0] + std::ptrdiff_t(y) * picture.linesize[0],
                    row);
    return image;
}

} // namespace media
