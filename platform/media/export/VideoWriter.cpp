#include "platform/media/export/VideoWriter.h"

#include "platform/media/codec/DecoderSetup.h"
#include "platform/media/codec/H264Bitstream.h"
#include "platform/media/codec/Rounding.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace media {

namespace {

// Whether a packet read is the index's packet: by presentation time, or
// decode time where the file gives none.
bool SamePacket(const IndexedPacket& listed, const AVPacket& read)
{
    if (read.pts != AV_NOPTS_VALUE)
        return read.pts == listed.pts;
    if (read.dts != AV_NOPTS_VALUE)
        return read.dts == listed.dts;
    return true;
}

// The smallest parameter set number that the source's sets leave free.
int FreeSetId(const h264::DecoderConfiguration& configuration)
{
    for (int id = 1; id < 32; ++id) {
        bool taken = false;
        for (const h264::Bytes& sps : configuration.sequenceSets)
            taken |= h264::SequenceSetId(sps) == uint32_t(id);
        for (const h264::Bytes& pps : configuration.pictureSets)
            taken |= h264::PictureSetId(pps) == uint32_t(id);
        if (!taken)
            return id;
    }
    return -1;
}
} // namespace

VideoWriter::VideoWriter(ExportOutput& output, ExportProgress& progress, const ExportPlan& plan)
    : output_(output), progress_(progress), plan_(plan)
{
}

ExportStatus VideoWriter::AddStream(const ExportComponent& component, const ExportSettings& settings)
{
    const MediaIndex& first = *plan_.firstVideo;
    if (Copying()) {
        timeBase_ = first.video.timeBase;
        stream_ = output_.AddStream();
        if (!stream_ || avcodec_parameters_copy(stream_->codecpar, first.video.parameters.get()) < 0)
            return ExportError::kFormatRejected;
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
                return ExportError::kFormatRejected;
            std::memcpy(matrix, first.displayMatrix.data(), size);
        }
        if (plan_.video != StreamAction::Smart)
            return ExportError::kNone;

        // The output's configuration: the source's parameter sets and the
        // matched encoder's, numbered apart, so that either kind of picture
        // finds its own.
        const AVCodecParameters& source = *first.video.parameters;
        auto configuration = h264::ParseConfiguration(
            h264::Bytes(source.extradata, source.extradata + source.extradata_size));
        const int setId = configuration ? FreeSetId(*configuration) : -1;
        if (setId < 0)
            return ExportError::kFormatRejected;
        lengthSize_ = configuration->lengthSize;
        if (ExportStatus s = OpenMatchedH264Encoder(source, first.frameRate, timeBase_, setId, settings, matched_);
            !s.Ok())
            return s;
        const uint8_t* headers = matched_->extradata;
        for (h264::Bytes& unit : h264::SplitAnnexB(headers, size_t(std::max(0, matched_->extradata_size)))) {
            if (h264::UnitType(unit) == h264::kSequenceSet)
                configuration->sequenceSets.push_back(std::move(unit));
            else if (h264::UnitType(unit) == h264::kPictureSet)
                configuration->pictureSets.push_back(std::move(unit));
        }
        const h264::Bytes joined = h264::WriteConfiguration(*configuration);
        av_freep(&stream_->codecpar->extradata);
        stream_->codecpar->extradata = static_cast<uint8_t*>(av_mallocz(joined.size() + AV_INPUT_BUFFER_PADDING_SIZE));
        if (!stream_->codecpar->extradata)
            return ExportError::kFormatRejected;
        std::memcpy(stream_->codecpar->extradata, joined.data(), joined.size());
        stream_->codecpar->extradata_size = int(joined.size());
        return ExportError::kNone;
    }
    if (ExportStatus s = OpenVideoEncoder(component, settings, first, *plan_.format, encoding_); !s.Ok())
        return s;
    AVCodecContext* c = encoding_.encoder.get();
    stream_ = output_.AddStream();
    if (!stream_ || avcodec_parameters_from_context(stream_->codecpar, c) < 0)
        return ExportError::kFormatRejected;
    stream_->time_base = c->time_base;
    stream_->avg_frame_rate = encoding_.frameRate;
    stream_->sample_aspect_ratio = c->sample_aspect_ratio;
    if (!fitter_.Open(c->width, c->height, c->pix_fmt, c->sample_aspect_ratio))
        return ExportError::kFormatRejected;
    // Segment ends that lie half an output frame from a frame start, as
    // the first source's clock has them, are up to half a tick off
    // (Matroska's milliseconds): one within a tick of the middle of an
    // output frame gives that frame to the next segment, as an exact one
    // does.
    const double rate = av_q2d(encoding_.frameRate);
    slotSlack_ = std::max(1e-4, std::min(av_q2d(first.video.timeBase) * rate, 0.25));
    return ExportError::kNone;
}

// Output frame k belongs to the segment that holds its middle, (k + 1/2) /
// rate: the slots of [a, b) are [SlotAt(a), SlotAt(b)). Rounding to the
// nearest frame as FFmpeg's fps filter does, a movie whose picture starts
// or ends a little off the frame grid gets as many frames as it holds.
int64_t VideoWriter::SlotAt(double seconds) const
{
    return CeilToInt64(seconds * av_q2d(encoding_.frameRate) - 0.5 - slotSlack_);
}

ExportStatus VideoWriter::Blank(const PlannedSegment& segment)
{
    if (plan_.video != StreamAction::Encode)
        return ExportError::kNone;
    nextSlot_ = SlotAt(segment.offset);
    endSlot_ = SlotAt(segment.offset + segment.length);
    while (nextSlot_ < endSlot_)
        if (ExportStatus s = EncodeFrame(nullptr, nextSlot_++); !s.Ok())
            return s;
    return ExportError::kNone;
}

ExportStatus VideoWriter::Begin(const PlannedSegment& segment, const AVStream& input)
{
    segment_ = &segment;
    input_ = &input;
    done_ = false;
    started_ = false;
    next_ = segment.video.firstPacket;
    sortedRun_ = nullptr;
    coders_.clear();
    if (Copying()) {
        for (const VideoRun& run : segment.video.runs)
            if (!run.copied)
                coders_.push_back(RunCoder{&run});
        if (!coders_.empty() && (!runDecoder_ || av_cmp_q(runDecoderTimeBase_, input.time_base) != 0)) {
            runDecoder_ = OpenDecoder(*input.codecpar, input.time_base);
            runDecoderTimeBase_ = input.time_base;
            if (!runDecoder_)
                return ExportError::kSourceUnreadable;
        }
        return ExportError::kNone;
    }
    decoder_ = OpenDecoder(*input.codecpar, input.time_base);
    if (!decoder_)
        return ExportError::kSourceUnreadable;
    held_.reset();
    nextSlot_ = SlotAt(segment.offset);
    endSlot_ = SlotAt(segment.offset + segment.length);
    // Sound that runs on past the source's last frame gets no frames of
    // its own: the picture ends with the last frame.
    const IndexedStream& video = segment.source->video;
    const IndexedPacket& lastFrame = video.packets[video.byPts.back()];
    const double shown = segment.source->Seconds(video, lastFrame.pts + lastFrame.duration) - segment.start;
    if (shown > 0 && shown < segment.length)
        endSlot_ = SlotAt(segment.offset + shown);
    return ExportError::kNone;
}

// Packets come in decode order from the seek point; those before the
// segment's first packet are passed over, and from there each must be the
// one the index lists next.
ExportStatus VideoWriter::Packet(AVPacket* packet)
{
    const MediaIndex& index = *segment_->source;
    const VideoCut& cut = segment_->video;
    if (!started_) {
        if (!SamePacket(index.video.packets[size_t(cut.firstPacket)], *packet))
            return ExportError::kNone;
        started_ = true;
    }
    if (next_ > cut.lastPacket)
        return End(false);
    const int64_t number = next_++;
    const IndexedPacket& listed = index.video.packets[size_t(number)];
    if (!SamePacket(listed, *packet))
        return ExportError::kSourceUnreadable;
    progress_.SourceRead(segment_->offset, index.Seconds(index.video, listed.pts) - segment_->start,
                         segment_->length);
    if (!Copying()) {
        if (ExportStatus s = DecodePacket(packet); !s.Ok())
            return s;
    } else {
        // The re-encoded runs that read the packet take it first; a run
        // before a copied one is complete before the copy is written.
        for (RunCoder& coder : coders_)
            if (number >= coder.run->firstPacket && number <= coder.run->lastPacket && !coder.ended) {
                if (!coder.active)
                    StartRun(coder);
                if (ExportStatus s = RunPacket(coder, packet); !s.Ok())
                    return s;
                if (number == coder.run->lastPacket)
                    if (ExportStatus s = EndRun(coder); !s.Ok())
                        return s;
            }
        for (const VideoRun& run : cut.runs)
            if (run.copied && number >= run.firstPacket && number <= run.lastPacket)
                if (ExportStatus s = CopyPacket(packet, number, run); !s.Ok())
                    return s;
    }
    if (number == cut.lastPacket)
        return End(false);
    return ExportError::kNone;
}

int64_t VideoWriter::OutputTicks(int64_t sourcePts) const
{
    const AVRational from = segment_->source->video.timeBase;
    const int64_t offset = RoundToInt64(segment_->offset / av_q2d(timeBase_));
    return AddSaturated(av_rescale_q(SubtractSaturated(sourcePts, segment_->video.zeroPts), from, timeBase_), offset);
}

// Timestamps from the writer's ticks to the stream's, decode times kept
// rising, the priming shift applied.
ExportStatus VideoWriter::WriteOut(AVPacket* packet)
{
    if (lastDts_ != AV_NOPTS_VALUE && packet->dts <= lastDts_)
        packet->dts = lastDts_ + 1;
    lastDts_ = packet->dts;
    av_packet_rescale_ts(packet, timeBase_, stream_->time_base);
    packet->pts += shift_;
    packet->dts += shift_;
    packet->stream_index = stream_->index;
    packet->pos = -1;
    return output_.Write(packet);
}

// remux.c: the packet, retimed from the source's clock onto the output's.
// Its decode time is the run's k-th presentation time for its k-th packet,
// less the plan's decode delay.
ExportStatus VideoWriter::CopyPacket(AVPacket* packet, int64_t number, const VideoRun& run)
{
    const MediaIndex& index = *segment_->source;
    const auto& packets = index.video.packets;
    const int64_t keyPts = packets[size_t(run.firstPacket)].pts;
    if (number > run.firstPacket && packets[size_t(number)].pts < keyPts)
        return ExportError::kNone; // a leading picture of the run's key frame
    if (sortedRun_ != &run) {
        sortedPts_.clear();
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
    if (packet->duration <= 0)
        packet->duration = av_rescale_q(1, av_inv_q(index.frameRate), timeBase_);
    packet->flags &= ~AV_PKT_FLAG_DISCARD;
    return WriteOut(packet);
}

// ---- re-encoded runs (Smart) ------------------------------------------------

// The decoder starts afresh for the run, at its first packet, a key frame.
void VideoWriter::StartRun(RunCoder& coder)
{
    avcodec_flush_buffers(runDecoder_.get());
    coder.active = true;
    runFrames_ = runPackets_ = 0;
}

// transcode.c's decode step for a run.
ExportStatus VideoWriter::RunPacket(RunCoder& coder, const AVPacket* packet)
{
    if (avcodec_send_packet(runDecoder_.get(), packet) < 0 && packet)
        return ExportError::kSourceUnreadable;
    return RunFrames(coder);
}

// transcode.c's filter and encode steps for a run: the frames it shows go
// to its encoder at their own output times.
ExportStatus VideoWriter::RunFrames(RunCoder& coder)
{
    AVCodecContext* encoder = matched_.get();
    FramePtr frame = MakeFrame();
    for (;;) {
        const int r = avcodec_receive_frame(runDecoder_.get(), frame.get());
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
            return ExportError::kNone;
        if (r < 0)
            return ExportError::kSourceUnreadable;
        const int64_t pts = frame->best_effort_timestamp;
        if (pts != AV_NOPTS_VALUE && pts >= coder.run->showFrom && pts < coder.run->showTo) {
            const bool same =
                frame->width == encoder->width && frame->height == encoder->height && frame->format == encoder->pix_fmt;
            const AVFrame* picture =
                same ? frame.get() : scaler_.Scale(*frame, encoder->width, encoder->height, encoder->pix_fmt, SWS_BICUBIC);
            FramePtr input(picture ? av_frame_clone(picture) : nullptr);
            if (!input)
                return ExportError::kFormatRejected;
            input->pts = OutputTicks(pts);
            input->pict_type = coder.idrSent ? AV_PICTURE_TYPE_NONE : AV_PICTURE_TYPE_I;
            coder.idrSent = true;
            if (avcodec_send_frame(encoder, input.get()) < 0)
                return ExportError::kFormatRejected;
            ++runFrames_;
            if (ExportStatus s = RunEncoded(coder); !s.Ok())
                return s;
        }
        av_frame_unref(frame.get());
    }
}

// transcode.c's write step for a run: libx264's start codes become the
// source's length-prefixed NAL units; decode times as the copied packets'.
ExportStatus VideoWriter::RunEncoded(RunCoder&)
{
    PacketPtr packet = MakePacket();
    for (;;) {
        const int r = avcodec_receive_packet(matched_.get(), packet.get());
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
            return ExportError::kNone;
        if (r < 0)
            return ExportError::kFormatRejected;
        const h264::Bytes units = h264::JoinLengthPrefixed(
            h264::SplitAnnexB(packet->data, size_t(packet->size)), lengthSize_);
        PacketPtr out = MakePacket();
        if (av_new_packet(out.get(), int(units.size())) < 0)
            return ExportError::kFormatRejected;
        std::memcpy(out->data, units.data(), units.size());
        out->pts = packet->pts;
        out->dts = packet->pts - plan_.decodeDelay;
        out->duration = packet->duration > 0 ? packet->duration
                                             : av_rescale_q(1, av_inv_q(plan_.firstVideo->frameRate), timeBase_);
        out->flags = packet->flags & AV_PKT_FLAG_KEY;
        av_packet_unref(packet.get());
        ++runPackets_;
        if (ExportStatus s = WriteOut(out.get()); !s.Ok())
            return s;
    }
}

// The run's last pictures; every one of them must have its packet before
// the packets that follow are written.
ExportStatus VideoWriter::EndRun(RunCoder& coder)
{
    if (ExportStatus s = RunPacket(coder, nullptr); !s.Ok())
        return s;
    coder.active = false;
    coder.ended = true;
    avcodec_flush_buffers(runDecoder_.get());
    return runPackets_ == runFrames_ ? ExportError::kNone : ExportError::kFormatRejected;
}

// ---- Encode ---------------------------------------------------------------

// transcode.c's decode step.
ExportStatus VideoWriter::DecodePacket(const AVPacket* packet)
{
    if (avcodec_send_packet(decoder_.get(), packet) < 0 && avcodec_is_open(decoder_.get()) == 0)
        return ExportError::kSourceUnreadable;
    for (;;) {
        FramePtr frame = MakeFrame();
        const int r = avcodec_receive_frame(decoder_.get(), frame.get());
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
            return ExportError::kNone;
        if (r < 0)
            return ExportError::kSourceUnreadable;
        if (ExportStatus s = FilterFrame(std::move(frame)); !s.Ok())
            return s;
    }
}

// transcode.c's filter step, as FFmpeg's fps filter rounds: an output
// frame shows the source frame nearest to its time, the last one that
// starts before its middle (a frame on the middle, up to the source clock's
// slack, is the next output frame's). So the output frames whose middle
// comes before this frame show the frame held so far; one from before the
// segment's start (decoded from the key frame on) is never shown.
ExportStatus VideoWriter::FilterFrame(FramePtr frame)
{
    const MediaIndex& index = *segment_->source;
    const double slack = index.Slack(index.video);
    const double rate = av_q2d(encoding_.frameRate);
    const int64_t pts = frame->best_effort_timestamp;
    const double t = pts == AV_NOPTS_VALUE ? heldTime_ + 1.0 / av_q2d(index.frameRate) : index.Seconds(index.video, pts);
    const bool heldShown = held_ && heldTime_ + slack >= segment_->start;
    while (nextSlot_ < endSlot_) {
        const double middle = segment_->start + ((double(nextSlot_) + 0.5) / rate - segment_->offset);
        if (t + slack < middle)
            break;
        if (ExportStatus s = EncodeFrame(heldShown ? held_.get() : frame.get(), nextSlot_++); !s.Ok())
            return s;
    }
    held_ = std::move(frame);
    heldTime_ = t;
    return ExportError::kNone;
}

ExportStatus VideoWriter::End(bool atEnd)
{
    if (done_)
        return ExportError::kNone;
    done_ = true;
    if (Copying()) {
        // The file ended before the segment's last packet.
        if (atEnd && (!started_ || next_ <= segment_->video.lastPacket))
            return ExportError::kSourceUnreadable;
        coders_.clear();
        return ExportError::kNone;
    }
    if (ExportStatus s = DecodePacket(nullptr); !s.Ok())
        return s;
    while (nextSlot_ < endSlot_)
        if (ExportStatus s = EncodeFrame(held_.get(), nextSlot_++); !s.Ok())
            return s;
    held_.reset();
    decoder_.reset();
    return ExportError::kNone;
}

// The frame turned upright and fitted into the encoder's picture, or black
// without a frame, encoded as output frame number `slot`.
ExportStatus VideoWriter::EncodeFrame(const AVFrame* frame, int64_t slot)
{
    const MediaIndex* source = segment_ && frame ? segment_->source : nullptr;
    const double shownAspect = source ? double(source->displayWidth) / std::max(1, source->displayHeight) : 0;
    const AVFrame* picture = fitter_.Fit(frame, source ? source->rotation : 0, shownAspect);
    // A reference to the picture goes to the encoder, no copy.
    FramePtr reference(picture ? av_frame_clone(picture) : nullptr);
    if (!reference)
        return ExportError::kFormatRejected;
    reference->pts = slot;
    reference->pict_type = AV_PICTURE_TYPE_NONE;
    return Send(reference.get(), slot);
}

// transcode.c's encode step.
ExportStatus VideoWriter::Send(const AVFrame* frame, int64_t slot)
{
    AVCodecContext* c = encoding_.encoder.get();
    if (avcodec_send_frame(c, frame) < 0)
        return ExportError::kFormatRejected;
    progress_.VideoWritten(double(slot + 1) / av_q2d(encoding_.frameRate));
    return output_.WriteEncoded(c, stream_, 0, shift_);
}

ExportStatus VideoWriter::Finish()
{
    if (matched_) {
        // Nothing is left in it: each picture's packet came out at once.
        avcodec_send_frame(matched_.get(), nullptr);
        PacketPtr packet = MakePacket();
        if (avcodec_receive_packet(matched_.get(), packet.get()) != AVERROR_EOF)
            return ExportError::kFormatRejected;
    }
    if (!encoding_.encoder)
        return ExportError::kNone;
    avcodec_send_frame(encoding_.encoder.get(), nullptr);
    return output_.WriteEncoded(encoding_.encoder.get(), stream_, 0, shift_);
}

} // namespace media
