/*
 * Copies the picture packets of each segment's copied runs into the output unchanged, only
 * retimed. AddStream builds the stream from the first source's codec parameters, time base, frame
 * rate and display matrix. Per segment, Start clears the run cache, Take passes each packet inside
 * a copied run to CopyPacket, and Close reports a source that ends early. Decode times come from
 * each run's sorted presentation times, and WriteOut keeps them rising across every segment
 * through lastDts_.
 */
#include "platform/media/export/CopyVideoWriter.h"

#include "platform/media/codec/Rounding.h"

#include <algorithm>
#include <cstring>

namespace media {

CopyVideoWriter::CopyVideoWriter(ExportOutput& output, ExportProgress& progress, const ExportPlan& plan)
    : VideoWriter(output, progress, plan)
{
}

ExportStatus CopyVideoWriter::AddStream(const ExportComponent& component, const ExportSettings&)
{
    const MediaIndex& first = *plan_.firstVideo;
    timeBase_ = first.video.timeBase;
    stream_ = output_.AddStream();
    if (!stream_ || avcodec_parameters_copy(stream_->codecpar, first.video.parameters.get()) < 0)
        return StreamRefused("picture");
    // Zero lets the muxer pick its own tag for the codec; only a four-character tag from the
    // component replaces it.
    stream_->codecpar->codec_tag = 0;
    if (component.codecTag.size() == 4)
        stream_->codecpar->codec_tag =
            MKTAG(component.codecTag[0], component.codecTag[1], component.codecTag[2], component.codecTag[3]);
    stream_->time_base = first.video.timeBase;
    stream_->avg_frame_rate = first.frameRate;
    // The pictures stay as stored: the matrix that turns them upright
    // goes with them (the plan copies only pieces turned alike).
    if (first.displayMatrix.size() == 9) {
        const size_t size = 9 * sizeof(int32_t);
        uint8_t* matrix = av_stream_new_side_data(stream_, AV_PKT_DATA_DISPLAYMATRIX, size);
        if (!matrix)
            return OutOfMemory(ExportStep::WriteHeader);
        std::memcpy(matrix, first.displayMatrix.data(), size);
    }
    return {};
}

ExportStatus CopyVideoWriter::Start(const AVStream&)
{
    // Forces the first copied run of each segment to rebuild its sorted times.
    sortedRun_ = nullptr;
    return {};
}

ExportStatus CopyVideoWriter::Take(AVPacket* packet, int64_t number)
{
    for (const VideoRun& run : segment_->video.runs)
        if (run.copied && number >= run.firstPacket && number <= run.lastPacket)
            if (ExportStatus s = CopyPacket(packet, number, run); !s.Ok())
                return s;
    return {};
}

ExportStatus CopyVideoWriter::Close(bool atEnd)
{
    // The file ended before the segment's last packet.
    if (atEnd && (!started_ || next_ <= segment_->video.lastPacket))
        return SourceEndsEarly(segment_->source->path);
    return {};
}

int64_t CopyVideoWriter::OutputTicks(int64_t sourcePts) const
{
    const AVRational from = segment_->source->video.timeBase;
    const int64_t offset = RoundToInt64(segment_->offset / av_q2d(timeBase_));
    // Example: source time base 1/90000, pts 93600, zeroPts 3600, writer ticks 1/25, offset 2 s:
    // the difference 90000 is 1 s, so 25 ticks, plus the 50 ticks of offset, giving 75.
    return AddSaturated(av_rescale_q(SubtractSaturated(sourcePts, segment_->video.zeroPts), from, timeBase_), offset);
}

ExportStatus CopyVideoWriter::WriteOut(AVPacket* packet)
{
    // A decode time at or below the last one becomes one tick above it, in timeBase_ ticks before
    // rescaling.
    if (lastDts_ != AV_NOPTS_VALUE && packet->dts <= lastDts_)
        packet->dts = lastDts_ + 1;
    lastDts_ = packet->dts;
    av_packet_rescale_ts(packet, timeBase_, stream_->time_base);
    // The shift is in the stream's ticks, so it is added after rescaling.
    packet->pts += shift_;
    packet->dts += shift_;
    packet->stream_index = stream_->index;
    packet->pos = -1;
    return output_.Write(packet);
}

// remux.c: the packet, retimed from the source's clock onto the output's.
// Its decode time is the run's k-th presentation time for its k-th packet,
// less the plan's decode delay.
ExportStatus CopyVideoWriter::CopyPacket(AVPacket* packet, int64_t number, const VideoRun& run)
{
    const MediaIndex& index = *segment_->source;
    const auto& packets = index.video.packets;
    const int64_t keyPts = packets[size_t(run.firstPacket)].pts;
    if (number > run.firstPacket && packets[size_t(number)].pts < keyPts)
        return {}; // a leading picture of the run's key frame
    if (sortedRun_ != &run) {
        sortedPts_.clear();
        // Only the packets CopyPacket writes (the key frame and those not before it) are listed,
        // so written_ steps through the list one entry per written packet. Example: pts 0, 3, 1, 2
        // with decode delay 1 sort to 0, 1, 2, 3 and give decode times -1, 0, 1, 2, each at or
        // below its packet's pts.
        for (int64_t n = run.firstPacket; n <= run.lastPacket; ++n)
            if (n == run.firstPacket || packets[size_t(n)].pts >= keyPts)
                sortedPts_.push_back(OutputTicks(packets[size_t(n)].pts));
        std::sort(sortedPts_.begin(), sortedPts_.end());
        sortedRun_ = &run;
        written_ = 0;
    }
    const IndexedPacket& listed = packets[size_t(number)];
    packet->pts = OutputTicks(listed.pts);
    packet->dts = sortedPts_[written_++] - plan_.decodeDelay;
    packet->duration = av_rescale_q(listed.duration > 0 ? listed.duration : packet->duration,
                                    index.video.timeBase, timeBase_);
    // Without any known duration, one source frame is used: at 25 frames a second and ticks of
    // 1/25, this gives 1.
    if (packet->duration <= 0)
        packet->duration = av_rescale_q(1, av_inv_q(index.frameRate), timeBase_);
    packet->flags &= ~AV_PKT_FLAG_DISCARD;
    return WriteOut(packet);
}

} // namespace media
