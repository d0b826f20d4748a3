#include "platform/media/codec/PictureFitter.h"

#include "platform/media/codec/Rounding.h"

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>

namespace media {

namespace {

// Planes 1 and 2 of a YUV format hold its chroma, subsampled.
bool ChromaPlane(const AVPixFmtDescriptor& d, int plane)
{
    return (plane == 1 || plane == 2) && !(d.flags & AV_PIX_FMT_FLAG_RGB);
}

// Whether the pixels can be turned plane by plane: planar, whole bytes, and
// chroma subsampled alike both ways (a turn swaps the two).
bool Turnable(AVPixelFormat format)
{
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(format);
    return d && (d->flags & AV_PIX_FMT_FLAG_PLANAR) &&
           !(d->flags & (AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_BITSTREAM | AV_PIX_FMT_FLAG_HWACCEL)) &&
           d->log2_chroma_w == d->log2_chroma_h;
}

// Copies plane element (sx, sy) of `from` to (dx, dy) of `to` for every
// element of `to`, `turn` giving the source of each. In tiles, so that the
// rows read across stay in the cache.
template <typename Element, typename Turn>
void TurnPlane(const uint8_t* from, int fromLine, uint8_t* to, int toLine, int width, int height, Turn turn)
{
    constexpr int kTile = 32;
    for (int ty = 0; ty < height; ty += kTile)
        for (int tx = 0; tx < width; tx += kTile)
            for (int dy = ty; dy < std::min(height, ty + kTile); ++dy) {
                uint8_t* row = to + std::ptrdiff_t(dy) * toLine;
                for (int dx = tx; dx < std::min(width, tx + kTile); ++dx) {
                    const auto [sx, sy] = turn(dx, dy);
                    std::memcpy(row + std::ptrdiff_t(dx) * sizeof(Element),
                                from + std::ptrdiff_t(sy) * fromLine + std::ptrdiff_t(sx) * sizeof(Element),
                                sizeof(Element));
                }
            }
}

template <typename Element>
void TurnPlane(const uint8_t* from, int fromLine, uint8_t* to, int toLine, int width, int height, int rotation)
{
    // (width, height): the turned plane's; clockwise turns.
    switch (rotation) {
    case 90:
        TurnPlane<Element>(from, fromLine, to, toLine, width, height,
                           [&](int dx, int dy) { return std::pair{dy, width - 1 - dx}; });
        break;
    case 180:
        TurnPlane<Element>(from, fromLine, to, toLine, width, height,
                           [&](int dx, int dy) { return std::pair{width - 1 - dx, height - 1 - dy}; });
        break;
    default: // 270
        TurnPlane<Element>(from, fromLine, to, toLine, width, height,
                           [&](int dx, int dy) { return std::pair{height - 1 - dy, dx}; });
        break;
    }
}

// `to` (allocated, the turned size, the same format) gets `from`'s pixels
// turned `rotation` degrees clockwise.
void TurnPlanes(const AVFrame& from, AVFrame& to, int rotation)
{
    const auto format = AVPixelFormat(to.format);
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(format);
    for (int p = 0; p < av_pix_fmt_count_planes(format); ++p) {
        const bool chroma = ChromaPlane(*d, p);
        const int width = chroma ? AV_CEIL_RSHIFT(to.width, d->log2_chroma_w) : to.width;
        const int height = chroma ? AV_CEIL_RSHIFT(to.height, d->log2_chroma_h) : to.height;
        const int bytes = width > 0 ? av_image_get_linesize(format, to.width, p) / width : 0;
        switch (bytes) {
        case 1: TurnPlane<uint8_t>(from.data[p], from.linesize[p], to.data[p], to.linesize[p], width, height, rotation); break;
        case 2: TurnPlane<uint16_t>(from.data[p], from.linesize[p], to.data[p], to.linesize[p], width, height, rotation); break;
        case 4: TurnPlane<uint32_t>(from.data[p], from.linesize[p], to.data[p], to.linesize[p], width, height, rotation); break;
        default: break;
        }
    }
}

} // namespace

FitArea FitPicture(int width, int height, AVRational sampleAspect, double shownAspect, int alignX, int alignY)
{
    const FitArea whole{0, 0, width, height};
    if (width <= 0 || height <= 0 || !std::isfinite(shownAspect) || shownAspect <= 0)
        return whole;
    const double sar = sampleAspect.num > 0 && sampleAspect.den > 0 ? av_q2d(sampleAspect) : 1.0;
    const double ratio = shownAspect / (width * sar / height);
    if (std::abs(ratio - 1) < 0.01)
        return whole;
    alignX = std::max(1, alignX);
    alignY = std::max(1, alignY);
    // To the nearest multiple, at least one, at most the frame.
    auto aligned = [](double size, int align, int limit) {
        return std::min(limit, std::max(align, RoundToInt(size / align) * align));
    };
    FitArea area = whole;
    if (ratio > 1) // wider than the frame: bars above and below
        area.height = aligned(height / ratio, alignY, height);
    else // narrower: bars left and right
        area.width = aligned(width * ratio, alignX, width);
    area.x = (width - area.width) / 2 / alignX * alignX;
    area.y = (height - area.height) / 2 / alignY * alignY;
    return area;
}

bool PictureFitter::Open(int width, int height, AVPixelFormat format, AVRational sampleAspect)
{
    width_ = width;
    height_ = height;
    format_ = format;
    sampleAspect_ = sampleAspect;
    return av_pix_fmt_desc_get(format) && OwnPicture(canvas_, width, height, format);
}

const AVFrame* PictureFitter::Fit(const AVFrame* frame, int rotation, double shownAspect)
{
    if (!frame)
        return Canvas();
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(format_);
    const FitArea area =
        FitPicture(width_, height_, sampleAspect_, shownAspect, 1 << d->log2_chroma_w, 1 << d->log2_chroma_h);
    const bool whole = area == FitArea{0, 0, width_, height_};
    const AVFrame* picture = nullptr;
    if (rotation % 360 == 0) {
        if (whole && frame->width == width_ && frame->height == height_ && frame->format == format_)
            return frame;
        picture = scaler_.Scale(*frame, area.width, area.height, format_, SWS_BICUBIC);
    } else {
        picture = Turned(*frame, rotation, area.width, area.height);
    }
    if (!picture || whole)
        return picture;
    AVFrame* canvas = Canvas();
    if (!canvas)
        return nullptr;
    // Copied into place: the scaler writes past the right edge of what it
    // is given, so it never writes into the canvas itself.
    uint8_t* planes[4] = {};
    for (int p = 0; p < 4 && canvas->data[p]; ++p) {
        const bool chroma = ChromaPlane(*d, p);
        const int y = chroma ? area.y >> d->log2_chroma_h : area.y;
        planes[p] = canvas->data[p] + std::ptrdiff_t(y) * canvas->linesize[p] + av_image_get_linesize(format_, area.x, p);
    }
    av_image_copy(planes, canvas->linesize, const_cast<const uint8_t**>(picture->data), picture->linesize, format_,
                  area.width, area.height);
    return canvas;
}

// The frame scaled to the turned picture's size before it turns (in the
// output's pixel format where that turns plane by plane, else in 4:4:4),
// turned, and brought to the output's pixel format.
const AVFrame* PictureFitter::Turned(const AVFrame& frame, int rotation, int width, int height)
{
    const AVPixelFormat turning = Turnable(format_) ? format_ : AV_PIX_FMT_YUV444P;
    const bool sideways = rotation % 180 != 0;
    const AVFrame* stored =
        scaler_.Scale(frame, sideways ? height : width, sideways ? width : height, turning, SWS_BICUBIC);
    if (!stored || !OwnPicture(turned_, width, height, turning))
        return nullptr;
    TurnPlanes(*stored, *turned_, rotation);
    if (turning == format_)
        return turned_.get();
    return converter_.Scale(*turned_, width, height, format_, SWS_BICUBIC);
}

// The output's frame, black; a new one while the encoder still holds the
// last.
AVFrame* PictureFitter::Canvas()
{
    if (!OwnPicture(canvas_, width_, height_, format_))
        return nullptr;
    const char* name = av_get_pix_fmt_name(format_);
    const bool fullRange = name && std::strncmp(name, "yuvj", 4) == 0;
    ptrdiff_t lines[4] = {canvas_->linesize[0], canvas_->linesize[1], canvas_->linesize[2], canvas_->linesize[3]};
    if (av_image_fill_black(canvas_->data, lines, format_, fullRange ? AVCOL_RANGE_JPEG : AVCOL_RANGE_MPEG, width_,
                            height_) < 0)
        return nullptr;
    return canvas_.get();
}

} // namespace media
