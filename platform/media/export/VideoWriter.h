// Writes the output's picture stream, segment after segment, the way the
// plan chose; one class for each way, behind this interface:
//  - CopyVideoWriter (Copy): copied packets, retimed onto the
//    output's time line with decode times that rise by the plan's decode
//    delay behind the presentation times;
//  - SmartVideoWriter (Smart): as the copy, and the re-encoded runs: the
//    source's frames of the run, decoded and encoded by libx264 matched to
//    the stream, at their own times, their packets written as the copied
//    ones are (length-prefixed NAL units);
//  - EncodeVideoWriter (Encode): decoded frames placed into the output's
//    frame slots, turned upright, fitted into the output's frame and
//    encoded.
// The copy follows the shape of FFmpeg's doc/examples/remux.c, the encodes
// that of transcode.c (decode, filter, encode, write). Here: what every way
// shares, the packets of a segment matched against the source's index. One
// export, the calling thread.
#pragma once

#include "platform/media/codec/ExportComponent.h"
#include "platform/media/codec/ExportSettings.h"
#include "platform/media/export/ExportOutput.h"
#include "platform/media/export/ExportPlan.h"
#include "platform/media/export/ExportProgress.h"

#include <memory>

namespace media {

class VideoWriter {
public:
    // The writer of the plan's way; null when the output has no picture.
    static std::unique_ptr<VideoWriter> Make(ExportOutput& output, ExportProgress& progress, const ExportPlan& plan);
    virtual ~VideoWriter() = default;
    VideoWriter(const VideoWriter&) = delete;
    VideoWriter& operator=(const VideoWriter&) = delete;

    // Adds the output stream: the first source's parameters for a copy,
    // the encoder's for an encode (which is then opened).
    virtual ExportStatus AddStream(const ExportComponent& component, const ExportSettings& settings) = 0;
    // After the header: moves every picture later by these ticks of the
    // stream's (final) time base.
    void SetShift(int64_t ticks) { shift_ = ticks; }
    const AVStream* Stream() const { return stream_; }
    // Encoded: the number of frames the output gets; 0 for a copy.
    virtual int64_t FrameCount() const { return 0; }

    // A segment whose source has no picture: black frames for its length
    // where the picture is encoded; nothing for a copy.
    virtual ExportStatus Blank(const ExportSegment& segment)
    {
        (void)segment;
        return {};
    }
    // A segment read from `input`: its packets then come to Packet() until
    // Done(), and End() closes the segment.
    ExportStatus Begin(const ExportSegment& segment, const AVStream& input);
    bool Done() const { return done_; }
    ExportStatus Packet(AVPacket* packet);
    // `atEnd`: the source's file ended before the segment did.
    ExportStatus End(bool atEnd);

    // After the last segment: what the encoder still holds.
    virtual ExportStatus Finish() { return {}; }

protected:
    VideoWriter(ExportOutput& output, ExportProgress& progress, const ExportPlan& plan);

    // The way's share of Begin, Packet and End: the segment's set-up, the
    // packet numbered `number` in the source's index (decode order), and
    // the segment's close.
    virtual ExportStatus Start(const AVStream& input) = 0;
    virtual ExportStatus Take(AVPacket* packet, int64_t number) = 0;
    virtual ExportStatus Close(bool atEnd) = 0;

    ExportOutput& output_;
    ExportProgress& progress_;
    const ExportPlan& plan_;
    AVStream* stream_ = nullptr; // owned by the output
    int64_t shift_ = 0;

    // The segment being written.
    const ExportSegment* segment_ = nullptr;
    bool started_ = false; // its first packet came
    int64_t next_ = 0;     // the packet number expected next

private:
    bool done_ = true;
};

} // namespace media
