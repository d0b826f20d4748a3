// The picture encoded (Encode): each segment's frames decoded and placed
// into the output's frame slots (the nearest frame for each, as FFmpeg's
// fps filter rounds), turned upright, fitted undistorted into the output's
// frame and encoded; black frames for a segment without picture. The shape
// of transcode.c. One export, the calling thread.
#pragma once

#include "platform/media/codec/PictureFitter.h"
#include "platform/media/export/EncoderSetup.h"
#include "platform/media/export/VideoWriter.h"

namespace media {

class EncodeVideoWriter : public VideoWriter {
public:
    EncodeVideoWriter(ExportOutput& output, ExportProgress& progress, const ExportPlan& plan);

    // The encoder's stream; the encoder is opened here.
    ExportStatus AddStream(const ExportComponent& component, const ExportSettings& settings) override;
    int64_t FrameCount() const override { return SlotAt(plan_.total); }
    ExportStatus Blank(const ExportSegment& segment) override;
    ExportStatus Finish() override;

protected:
    ExportStatus Start(const AVStream& input) override;
    ExportStatus Take(AVPacket* packet, int64_t number) override;
    ExportStatus Close(bool atEnd) override;

private:
    ExportStatus DecodePacket(const AVPacket* packet);
    ExportStatus FilterFrame(FramePtr frame);
    ExportStatus EncodeFrame(const AVFrame* frame, int64_t slot);
    ExportStatus Send(const AVFrame* frame, int64_t slot);
    int64_t SlotAt(double seconds) const;

    VideoEncoding encoding_;
    PictureFitter fitter_;  // every picture
    CodecContextPtr decoder_;
    FramePtr held_;         // the newest decoded frame, shown until a later one is due
    double heldTime_ = 0;   // its source time
    int64_t nextSlot_ = 0;  // output frame numbers still to fill: [nextSlot_, endSlot_)
    int64_t endSlot_ = 0;
    double slotSlack_ = 1e-4; // frames: see AddStream()
};

} // namespace media
