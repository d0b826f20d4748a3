// Writes the output's picture stream, segment after segment, the way the
// plan chose:
//  - copied packets (Copy, CopyEdit, the copied runs of Smart), retimed
//    onto the output's time line with decode times that rise by the plan's
//    decode delay behind the presentation times;
//  - re-encoded runs (Smart): the source's frames of the run, decoded and
//    encoded by libx264 matched to the stream, at their own times, their
//    packets written as the copied ones are (length-prefixed NAL units);
//  - Encode: decoded frames placed into the output's frame slots, turned
//    upright, fitted into the output's frame and encoded.
// The copy follows the shape of FFmpeg's doc/examples/remux.c, the encodes
// that of transcode.c (decode, filter, encode, write). One export, the
// calling thread.
#pragma once

#include "platform/media/export/EncoderSetup.h"
#include "platform/media/export/ExportOutput.h"
#include "platform/media/export/ExportPlan.h"
#include "platform/media/export/ExportProgress.h"
#include "platform/media/codec/PictureFitter.h"
#include "platform/media/codec/PictureScaler.h"

#include <vector>

namespace media {

class VideoWriter {
public:
    VideoWriter(ExportOutput& output, ExportProgress& progress, const ExportPlan& plan);

    // Adds the output stream: the first source's parameters for a copy
    // (Smart: with the matched encoder's parameter sets joined to its
    // configuration), the encoder's for an encode (which is then opened).
    ExportStatus AddStream(const ExportComponent& component, const ExportSettings& settings);
    // After the header: moves every picture later by these ticks of the
    // stream's (final) time base.
    void SetShift(int64_t ticks) { shift_ = ticks; }
    const AVStream* Stream() const { return stream_; }
    const AVCodecContext* Encoder() const { return encoding_.encoder.get(); }
    // Encoded: the number of frames the output gets.
    int64_t FrameCount() const { return SlotAt(plan_.total); }

    // A segment whose source has no picture: black frames for its length.
    ExportStatus Blank(const PlannedSegment& segment);
    // A segment read from `input`: its packets then come to Packet() until
    // Done(), and End() closes the segment.
    ExportStatus Begin(const PlannedSegment& segment, const AVStream& input);
    bool Done() const { return done_; }
    ExportStatus Packet(AVPacket* packet);
    // `atEnd`: the source's file ended before the segment did.
    ExportStatus End(bool atEnd);

    // After the last segment: what the encoder still holds.
    ExportStatus Finish();

private:
    // A re-encoded run of the segment being written. The runs take turns
    // with the one decoder and the one encoder of the writer.
    struct RunCoder {
        const VideoRun* run = nullptr;
        bool active = false;   // fed since its first packet, not yet ended
        bool ended = false;
        bool idrSent = false;  // its first picture went to the encoder
    };

    bool Copying() const { return plan_.video != StreamAction::Encode; }
    int64_t OutputTicks(int64_t sourcePts) const;
    ExportStatus WriteOut(AVPacket* packet);

    ExportStatus CopyPacket(AVPacket* packet, int64_t number, const VideoRun& run);
    void StartRun(RunCoder& coder);
    ExportStatus RunPacket(RunCoder& coder, const AVPacket* packet);
    ExportStatus RunFrames(RunCoder& coder);
    ExportStatus RunEncoded(RunCoder& coder);
    ExportStatus EndRun(RunCoder& coder);

    ExportStatus DecodePacket(const AVPacket* packet);
    ExportStatus FilterFrame(FramePtr frame);
    ExportStatus EncodeFrame(const AVFrame* frame, int64_t slot);
    ExportStatus Send(const AVFrame* frame, int64_t slot);
    int64_t SlotAt(double seconds) const;

    ExportOutput& output_;
    ExportProgress& progress_;
    const ExportPlan& plan_;
    AVStream* stream_ = nullptr; // owned by the output
    AVRational timeBase_{1, 25}; // copy ways: the ticks the writer counts in (the first source's)
    int64_t shift_ = 0;
    VideoEncoding encoding_;
    PictureScaler scaler_;  // Smart: pictures of another size or format
    PictureFitter fitter_;  // Encode: every picture
    int64_t lastDts_ = AV_NOPTS_VALUE; // the last decode time written, timeBase_
    // Smart: the matched encoder, the decoder of the runs, and the
    // packets' NAL length.
    CodecContextPtr matched_;
    CodecContextPtr runDecoder_;
    AVRational runDecoderTimeBase_{0, 1};
    int lengthSize_ = 4;
    int64_t runFrames_ = 0;  // pictures the current run sent to the encoder
    int64_t runPackets_ = 0; // packets it got back

    // The segment being written.
    const PlannedSegment* segment_ = nullptr;
    const AVStream* input_ = nullptr;
    bool done_ = true;
    bool started_ = false;
    int64_t next_ = 0;                   // the packet number expected next
    std::vector<int64_t> sortedPts_;     // copied run: its presentation times in order, timeBase_
    const VideoRun* sortedRun_ = nullptr;
    size_t written_ = 0;                 // packets of that run written so far
    std::vector<RunCoder> coders_;
    // Encode way.
    CodecContextPtr decoder_;
    FramePtr held_;         // the newest decoded frame, shown until a later one is due
    double heldTime_ = 0;   // its source time
    int64_t nextSlot_ = 0;  // output frame numbers still to fill: [nextSlot_, endSlot_)
    int64_t endSlot_ = 0;
    double slotSlack_ = 1e-4; // frames: see AddStream()
};

} // namespace media
