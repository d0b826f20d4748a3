/*
 * Chooses the picture writer for the plan's way and drives each segment's packets through it.
 * Begin resets the segment and calls the way's Start. Packet checks every packet against the
 * source's index before handing it to Take with its index number. End calls Close once per
 * segment.
 */
#include "platform/media/export/VideoWriter.h"

#include "platform/media/export/CopyVideoWriter.h"
#include "platform/media/export/EncodeVideoWriter.h"
#include "platform/media/export/SmartVideoWriter.h"

namespace media {

std::unique_ptr<VideoWriter> VideoWriter::Make(ExportOutput& output, ExportProgress& progress, const ExportPlan& plan)
{
    switch (plan.video) {
    case StreamAction::None: return nullptr;
    case StreamAction::Copy: return std::make_unique<CopyVideoWriter>(output, progress, plan);
    // A copy that edits only the sound has no picture writer, as with None.
    case StreamAction::CopyEdit: return nullptr; // sound only
    case StreamAction::Smart: return std::make_unique<SmartVideoWriter>(output, progress, plan);
    case StreamAction::Encode: return std::make_unique<EncodeVideoWriter>(output, progress, plan);
    }
    return nullptr;
}

VideoWriter::VideoWriter(ExportOutput& output, ExportProgress& progress, const ExportPlan& plan)
    : output_(output), progress_(progress), plan_(plan)
{
}

ExportStatus VideoWriter::Begin(const ExportSegment& segment, const AVStream& input)
{
    segment_ = &segment;
    done_ = false;
    started_ = false;
    next_ = segment.video.firstPacket;
    return Start(input);
}

// Packets come in decode order from the seek point; those before the
// segment's first packet are passed over, and from there each must be the
// one the index lists next.
ExportStatus VideoWriter::Packet(AVPacket* packet)
{
    const MediaIndex& index = *segment_->source;
    const VideoCut& cut = segment_->video;
    if (!started_) {
        // Reading starts at a seek point, so packets before the segment's first listed one are
        // skipped until it arrives.
        if (!SamePacket(index.video.packets[size_t(cut.firstPacket)], *packet))
            return {};
        started_ = true;
    }
    // Once the expected number has passed the last listed packet, a further packet only ends the
    // segment and is not taken.
    if (next_ > cut.lastPacket)
        return End(false);
    const int64_t number = next_++;
    const IndexedPacket& listed = index.video.packets[size_t(number)];
    // A packet that differs from the one listed next means the file no longer matches its index.
    if (!SamePacket(listed, *packet))
        return SourceChanged(index.path);
    progress_.SourceRead(segment_->offset, index.Seconds(index.video, listed.pts) - segment_->start,
                         segment_->length);
    if (ExportStatus s = Take(packet, number); !s.Ok())
        return s;
    if (number == cut.lastPacket)
        return End(false);
    return {};
}

ExportStatus VideoWriter::End(bool atEnd)
{
    if (done_)
        return {};
    // Set before Close, so an End from Packet followed by one from the caller closes the segment
    // only once.
    done_ = true;
    return Close(atEnd);
}

} // namespace media
