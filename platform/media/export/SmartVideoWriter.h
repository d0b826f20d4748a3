// The picture copied where the cuts allow and re-encoded around them
// (Smart): the copied runs as CopyVideoWriter writes them, and each
// re-encoded run's frames decoded and encoded by libx264 matched to the
// source's stream, at their own times, their packets written as the
// copied ones are (length-prefixed NAL units). One export, the calling
// thread.
#pragma once

#include "platform/media/codec/PictureScaler.h"
#include "platform/media/export/CopyVideoWriter.h"

#include <vector>

namespace media {

class SmartVideoWriter : public CopyVideoWriter {
public:
    SmartVideoWriter(ExportOutput& output, ExportProgress& progress, const ExportPlan& plan);

    // The copy's stream, with the matched encoder's parameter sets joined
    // to the source's configuration.
    ExportStatus AddStream(const ExportComponent& component, const ExportSettings& settings) override;
    ExportStatus Finish() override;

protected:
    ExportStatus Start(const AVStream& input) override;
    ExportStatus Take(AVPacket* packet, int64_t number) override;
    ExportStatus Close(bool atEnd) override;

private:
    // A re-encoded run of the segment being written. The runs take turns
    // with the one decoder and the one encoder of the writer.
    struct RunCoder {
        const VideoRun* run = nullptr;
        bool active = false;   // fed since its first packet, not yet ended
        bool ended = false;
        bool idrSent = false;  // its first picture went to the encoder
    };

    void StartRun(RunCoder& coder);
    ExportStatus RunPacket(RunCoder& coder, const AVPacket* packet);
    ExportStatus RunFrames(RunCoder& coder);
    ExportStatus RunEncoded();
    ExportStatus EndRun(RunCoder& coder);

    PictureScaler scaler_; // pictures of another size or format
    // The matched encoder, the decoder of the runs, and the packets' NAL
    // length.
    CodecContextPtr matched_;
    CodecContextPtr runDecoder_;
    AVRational runDecoderTimeBase_{0, 1};
    int lengthSize_ = 4;
    int64_t runFrames_ = 0;  // pictures the current run sent to the encoder
    int64_t runPackets_ = 0; // packets it got back
    std::vector<RunCoder> coders_; // the segment's re-encoded runs
};

} // namespace media
