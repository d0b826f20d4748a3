#include "platform/media/export/EncodeVideoWriter.h"

#include "platform/media/codec/DecoderSetup.h"
#include "platform/media/codec/LibavLog.h"
#include "platform/media/codec/Rounding.h"

#include <algorithm>
#include <cmath>

namespace media {

EncodeVideoWriter::EncodeVideoWriter(ExportOutput& output, ExportProgress& progress, const ExportPlan& plan)
    : VideoWriter(output, progress, plan)
{
}

ExportStatus EncodeVideoWriter::AddStream(const ExportComponent& component, const ExportSettings& settings)
{
    const MediaIndex& first = *plan_.firstVideo;
    if (ExportStatus s = OpenVideoEncoder(component, settings, first, *plan_.format, encoding_); !s.Ok())
        return s;
    AVCodecContext* c = encoding_.encoder.get();
    stream_ = output_.AddStream();
    if (!stream_ || avcodec_parameters_from_context(stream_->codecpar, c) < 0)
        return StreamRefused("picture");
    stream_->time_base = c->time_base;
    stream_->avg_frame_rate = encoding_.frameRate;
    stream_->sample_aspect_ratio = c->sample_aspect_ratio;
    if (!fitter_.Open(c->width, c->height, c->pix_fmt, c->sample_aspect_ratio))
        return ConversionFailed("picture");
    // Segment ends that lie half an output frame from a frame start, as
    // the first source's clock has them, are up to half a tick off
    // (Matroska's milliseconds): one within a tick of the middle of an
    // output frame gives that frame to the next segment, as an exact one
    // does.
    const double rate = av_q2d(encoding_.frameRate);
    slotSlack_ = std::max(1e-4, std::min(av_q2d(first.video.timeBase) * rate, 0.25));
    return {};
}

// Output frame k belongs to the segment that holds its middle, (k + 1/2) /
// rate: the slots of [a, b) are [SlotAt(a), SlotAt(b)). Rounding to the
// nearest frame as FFmpeg's fps filter does, a movie whose picture starts
// or ends a little off the frame grid gets as many frames as it holds.
int64_t EncodeVideoWriter::SlotAt(double seconds) const
{
    return CeilToInt64(seconds * av_q2d(encoding_.frameRate) - 0.5 - slotSlack_);
}

ExportStatus EncodeVideoWriter::Blank(const ExportSegment& segment)
{
    nextSlot_ = SlotAt(segment.offset);
    endSlot_ = SlotAt(segment.offset + segment.length);
    while (nextSlot_ < endSlot_)
        if (ExportStatus s = EncodeFrame(nullptr, nextSlot_++); !s.Ok())
            return s;
    return {};
}

ExportStatus EncodeVideoWriter::Start(const AVStream& input)
{
    decoder_ = OpenDecoder(*input.codecpar, input.time_base);
    if (!decoder_)
        return DecodeFailed("picture", segment_->source->path);
    held_.reset();
    const ExportSegment& segment = *segment_;
    nextSlot_ = SlotAt(segment.offset);
    endSlot_ = SlotAt(segment.offset + segment.length);
    // The picture ends with the segment's last frame: sound that runs on
    // past the source's last frame, or a segment whose first frame lands on
    // its start from a little after it, gets no frames of its own there.
    const double shown = segment.source->Seconds(segment.source->video, segment.video.endPts) - segment.zero;
    if (shown > 0 && shown < segment.length)
        endSlot_ = SlotAt(segment.offset + shown);
    return {};
}

ExportStatus EncodeVideoWriter::Take(AVPacket* packet, int64_t) { return DecodePacket(packet); }

// transcode.c's decode step.
ExportStatus EncodeVideoWriter::DecodePacket(const AVPacket* packet)
{
    const LibavMessages said;
    if (const int sent = avcodec_send_packet(decoder_.get(), packet); sent < 0 && avcodec_is_open(decoder_.get()) == 0)
        return DecodeFailed("picture", segment_->source->path, sent, said.Text());
    for (;;) {
        FramePtr frame = MakeFrame();
        const int r = avcodec_receive_frame(decoder_.get(), frame.get());
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
            return {};
        if (r < 0)
            return DecodeFailed("picture", segment_->source->path, r, said.Text());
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
ExportStatus EncodeVideoWriter::FilterFrame(FramePtr frame)
{
    const MediaIndex& index = *segment_->source;
    const double slack = index.Slack(index.video);
    const double rate = av_q2d(encoding_.frameRate);
    const int64_t pts = frame->best_effort_timestamp;
    const double t = pts == AV_NOPTS_VALUE ? heldTime_ + 1.0 / av_q2d(index.frameRate) : index.Seconds(index.video, pts);
    const bool heldShown = held_ && heldTime_ + slack >= segment_->zero;
    while (nextSlot_ < endSlot_) {
        const double middle = segment_->zero + ((double(nextSlot_) + 0.5) / rate - segment_->offset);
        if (t + slack < middle)
            break;
        if (ExportStatus s = EncodeFrame(heldShown ? held_.get() : frame.get(), nextSlot_++); !s.Ok())
            return s;
    }
    held_ = std::move(frame);
    heldTime_ = t;
    return {};
}

ExportStatus EncodeVideoWriter::Close(bool)
{
    if (ExportStatus s = DecodePacket(nullptr); !s.Ok())
        return s;
    while (nextSlot_ < endSlot_)
        if (ExportStatus s = EncodeFrame(held_.get(), nextSlot_++); !s.Ok())
            return s;
    held_.reset();
    decoder_.reset();
    return {};
}

// The frame turned upright and fitted into the encoder's picture, or black
// without a frame, encoded as output frame number `slot`.
ExportStatus EncodeVideoWriter::EncodeFrame(const AVFrame* frame, int64_t slot)
{
    const MediaIndex* source = segment_ && frame ? segment_->source : nullptr;
    const double shownAspect = source ? double(source->displayWidth) / std::max(1, source->displayHeight) : 0;
    const AVFrame* picture = fitter_.Fit(frame, source ? source->rotation : 0, shownAspect);
    // A reference to the picture goes to the encoder, no copy.
    if (!picture)
        return ConversionFailed("picture");
    FramePtr reference(av_frame_clone(picture));
    if (!reference)
        return OutOfMemory(ExportStep::Encode);
    reference->pts = slot;
    reference->pict_type = AV_PICTURE_TYPE_NONE;
    return Send(reference.get(), slot);
}

// transcode.c's encode step.
ExportStatus EncodeVideoWriter::Send(const AVFrame* frame, int64_t slot)
{
    AVCodecContext* c = encoding_.encoder.get();
    const LibavMessages said;
    if (const int sent = avcodec_send_frame(c, frame); sent < 0)
        return EncodeFailed("picture", sent, said.Text());
    progress_.VideoWritten(double(slot + 1) / av_q2d(encoding_.frameRate));
    return output_.WriteEncoded(c, stream_, 0, shift_);
}

ExportStatus EncodeVideoWriter::Finish()
{
    if (!encoding_.encoder)
        return {};
    avcodec_send_frame(encoding_.encoder.get(), nullptr);
    return output_.WriteEncoded(encoding_.encoder.get(), stream_, 0, shift_);
}

} // namespace media
