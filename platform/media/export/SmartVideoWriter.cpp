#include "platform/media/export/SmartVideoWriter.h"

#include "platform/media/codec/DecoderSetup.h"
#include "platform/media/codec/H264Bitstream.h"
#include "platform/media/codec/LibavLog.h"
#include "platform/media/export/EncoderSetup.h"

#include <algorithm>
#include <cstring>

namespace media {

namespace {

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

SmartVideoWriter::SmartVideoWriter(ExportOutput& output, ExportProgress& progress, const ExportPlan& plan)
    : CopyVideoWriter(output, progress, plan)
{
}

ExportStatus SmartVideoWriter::AddStream(const ExportComponent& component, const ExportSettings& settings)
{
    if (ExportStatus s = CopyVideoWriter::AddStream(component, settings); !s.Ok())
        return s;
    // The output's configuration: the source's parameter sets and the
    // matched encoder's, numbered apart, so that either kind of picture
    // finds its own.
    const MediaIndex& first = *plan_.firstVideo;
    const AVCodecParameters& source = *first.video.parameters;
    auto configuration =
        h264::ParseConfiguration(h264::Bytes(source.extradata, source.extradata + source.extradata_size));
    const int setId = configuration ? FreeSetId(*configuration) : -1;
    if (setId < 0)
        return ExportStatus::Failed(ExportError::kFormatRejected, ExportStep::OpenEncoder,
                                    "The source's H.264 configuration leaves no room for re-encoded pictures.");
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
        return OutOfMemory(ExportStep::WriteHeader);
    std::memcpy(stream_->codecpar->extradata, joined.data(), joined.size());
    stream_->codecpar->extradata_size = int(joined.size());
    return {};
}

ExportStatus SmartVideoWriter::Start(const AVStream& input)
{
    if (ExportStatus s = CopyVideoWriter::Start(input); !s.Ok())
        return s;
    coders_.clear();
    for (const VideoRun& run : segment_->video.runs)
        if (!run.copied)
            coders_.push_back(RunCoder{&run});
    if (!coders_.empty() && (!runDecoder_ || av_cmp_q(runDecoderTimeBase_, input.time_base) != 0)) {
        runDecoder_ = OpenDecoder(*input.codecpar, input.time_base);
        runDecoderTimeBase_ = input.time_base;
        if (!runDecoder_)
            return DecodeFailed("picture", segment_->source->path);
    }
    return {};
}

// The re-encoded runs that read the packet take it first; a run before a
// copied one is complete before the copy is written.
ExportStatus SmartVideoWriter::Take(AVPacket* packet, int64_t number)
{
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
    return CopyVideoWriter::Take(packet, number);
}

ExportStatus SmartVideoWriter::Close(bool atEnd)
{
    if (ExportStatus s = CopyVideoWriter::Close(atEnd); !s.Ok())
        return s;
    coders_.clear();
    return {};
}

// The decoder starts afresh for the run, at its first packet, a key frame.
void SmartVideoWriter::StartRun(RunCoder& coder)
{
    avcodec_flush_buffers(runDecoder_.get());
    coder.active = true;
    runFrames_ = runPackets_ = 0;
}

// transcode.c's decode step for a run. A picture the run does not show and
// no other picture refers to is not decoded at all.
ExportStatus SmartVideoWriter::RunPacket(RunCoder& coder, const AVPacket* packet)
{
    if (packet && packet->pts != AV_NOPTS_VALUE &&
        (packet->pts < coder.run->showFrom || packet->pts >= coder.run->showTo) &&
        h264::Disposable(packet->data, size_t(std::max(0, packet->size)), lengthSize_))
        return {};
    const LibavMessages said;
    if (const int sent = avcodec_send_packet(runDecoder_.get(), packet); sent < 0 && packet)
        return DecodeFailed("picture", segment_->source->path, sent, said.Text());
    return RunFrames(coder);
}

// transcode.c's filter and encode steps for a run: the frames it shows go
// to its encoder at their own output times.
ExportStatus SmartVideoWriter::RunFrames(RunCoder& coder)
{
    AVCodecContext* encoder = matched_.get();
    FramePtr frame = MakeFrame();
    for (;;) {
        const int r = avcodec_receive_frame(runDecoder_.get(), frame.get());
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
            return {};
        if (r < 0)
            return DecodeFailed("picture", segment_->source->path, r);
        const int64_t pts = frame->best_effort_timestamp;
        if (pts != AV_NOPTS_VALUE && pts >= coder.run->showFrom && pts < coder.run->showTo) {
            const bool same =
                frame->width == encoder->width && frame->height == encoder->height && frame->format == encoder->pix_fmt;
            const AVFrame* picture =
                same ? frame.get() : scaler_.Scale(*frame, encoder->width, encoder->height, encoder->pix_fmt, SWS_BICUBIC);
            if (!picture)
                return ConversionFailed("picture");
            FramePtr input(av_frame_clone(picture));
            if (!input)
                return OutOfMemory(ExportStep::Encode);
            input->pts = OutputTicks(pts);
            input->pict_type = coder.idrSent ? AV_PICTURE_TYPE_NONE : AV_PICTURE_TYPE_I;
            coder.idrSent = true;
            const LibavMessages said;
            if (const int sent = avcodec_send_frame(encoder, input.get()); sent < 0)
                return EncodeFailed("picture", sent, said.Text());
            ++runFrames_;
            if (ExportStatus s = RunEncoded(); !s.Ok())
                return s;
        }
        av_frame_unref(frame.get());
    }
}

// transcode.c's write step for a run: libx264's start codes become the
// source's length-prefixed NAL units; decode times as the copied packets'.
ExportStatus SmartVideoWriter::RunEncoded()
{
    PacketPtr packet = MakePacket();
    for (;;) {
        const int r = avcodec_receive_packet(matched_.get(), packet.get());
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
            return {};
        if (r < 0)
            return EncodeFailed("picture", r);
        const h264::Bytes units =
            h264::JoinLengthPrefixed(h264::SplitAnnexB(packet->data, size_t(packet->size)), lengthSize_);
        PacketPtr out = MakePacket();
        if (av_new_packet(out.get(), int(units.size())) < 0)
            return OutOfMemory(ExportStep::Encode);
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
ExportStatus SmartVideoWriter::EndRun(RunCoder& coder)
{
    if (ExportStatus s = RunPacket(coder, nullptr); !s.Ok())
        return s;
    coder.active = false;
    coder.ended = true;
    avcodec_flush_buffers(runDecoder_.get());
    if (runPackets_ != runFrames_)
        return ExportStatus::Failed(ExportError::kFormatRejected, ExportStep::Encode,
                                    "The encoder held back pictures of a re-encoded run.");
    return {};
}

ExportStatus SmartVideoWriter::Finish()
{
    if (!matched_)
        return {};
    // Nothing is left in it: each picture's packet came out at once.
    avcodec_send_frame(matched_.get(), nullptr);
    PacketPtr packet = MakePacket();
    if (avcodec_receive_packet(matched_.get(), packet.get()) != AVERROR_EOF)
        return ExportStatus::Failed(ExportError::kFormatRejected, ExportStep::Finish,
                                    "The encoder held back pictures of a re-encoded run.");
    return {};
}

} // namespace media
