// The encode's pictures made from decoded frames: each turned upright,
// scaled to keep the shape it is shown at and centred in the output's
// frame, black bars filling the rest. A picture of the frame's own shape
// fills it (within 1 %, so that evened-out sizes are not framed by a line).
//
// One fitter serves one export's encoder on the calling thread.
#pragma once

#include "platform/media/codec/LibavPtr.h"
#include "platform/media/codec/PictureScaler.h"

namespace media {

// A rectangle of the output's frame, in pixels.
struct FitArea {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const FitArea&) const = default;
};

// Where a picture shown at `shownAspect` (width / height) goes in a frame
// of width x height pixels, each `sampleAspect` wide: as large as fits,
// centred, its corner and size on multiples of alignX and alignY (the
// pixel format's chroma blocks). Pure.
FitArea FitPicture(int width, int height, AVRational sampleAspect, double shownAspect, int alignX, int alignY);

class PictureFitter {
public:
    // The output's frame; false when it cannot be allocated.
    bool Open(int width, int height, AVPixelFormat format, AVRational sampleAspect);

    // The picture for `frame`, which turns `rotation` degrees clockwise
    // (0, 90, 180, 270) to stand upright and is then shown at `shownAspect`;
    // black without a frame. The frame itself when it fits as it is;
    // otherwise the fitter's, valid until the next call (a reference taken
    // to it stays intact: the next call writes into fresh memory). Null on
    // failure.
    const AVFrame* Fit(const AVFrame* frame, int rotation, double shownAspect);

private:
    const AVFrame* Turned(const AVFrame& frame, int rotation, int width, int height);
    AVFrame* Canvas();

    int width_ = 0;
    int height_ = 0;
    AVPixelFormat format_ = AV_PIX_FMT_NONE;
    AVRational sampleAspect_{1, 1};
    PictureScaler scaler_;    // decoded frame to the picture's size
    PictureScaler converter_; // a turned picture to the output's pixel format
    FramePtr turned_;
    FramePtr canvas_;
};

} // namespace media
