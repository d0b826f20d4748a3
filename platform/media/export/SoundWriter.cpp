#include "platform/media/export/SoundWriter.h"

#include "platform/media/codec/DecoderSetup.h"
#include "platform/media/codec/LibavLog.h"
#include "platform/media/codec/Rounding.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
}

#include <algorithm>
#include <cmath>

namespace media {

namespace {
constexpr double kTimeEps = 1e-6;
} // namespace

SoundWriter::SoundWriter(ExportOutput& output, ExportProgress& progress, const ExportPlan& plan)
    : output_(output), progress_(progress), plan_(plan)
{
}

ExportStatus SoundWriter::AddStream(const ExportComponent& component, const ExportSettings& settings)
{
    const MediaIndex& first = *plan_.firstAudio;
    if (plan_.audio != StreamAction::Encode) {
        stream_ = output_.AddStream();
        if (!stream_ || avcodec_parameters_copy(stream_->codecpar, first.audio.parameters.get()) < 0)
            return StreamRefused("sound");
        stream_->codecpar->codec_tag = 0;
        rate_ = first.audio.parameters->sample_rate;
        if (!lengths_.Open(*first.audio.parameters))
            return OutOfMemory(ExportStep::WriteHeader);
        stream_->time_base = first.audio.timeBase;
        return {};
    }
    if (ExportStatus s = OpenSoundEncoder(component, settings, first, *plan_.format, encoding_); !s.Ok())
        return s;
    const AVCodecContext* c = encoding_.encoder.get();
    stream_ = output_.AddStream();
    if (!stream_ || avcodec_parameters_from_context(stream_->codecpar, c) < 0)
        return StreamRefused("sound");
    stream_->time_base = c->time_base;
    queue_.reset(av_audio_fifo_alloc(c->sample_fmt, c->ch_layout.nb_channels, encoding_.frameSize * 4));
    if (!queue_)
        return OutOfMemory(ExportStep::OpenEncoder);
    return {};
}

int64_t SoundWriter::SamplesIn(const ExportSegment& segment, double lead) const
{
    const int rate = encoding_.encoder->sample_rate;
    return SubtractSaturated(RoundToInt64((segment.offset + segment.length + lead) * rate),
                             RoundToInt64(segment.offset * rate));
}

ExportStatus SoundWriter::Silence(const ExportSegment& segment)
{
    if (plan_.audio != StreamAction::Encode)
        return {};
    needed_ = SamplesIn(segment, 0);
    filled_ = 0;
    return AddSilence(needed_);
}

ExportStatus SoundWriter::Begin(const ExportSegment& segment, const AVStream& input)
{
    segment_ = &segment;
    start_ = segment.zero - segment.sound.lead;
    length_ = segment.length + segment.sound.lead;
    done_ = false;
    sawLast_ = segment.sound.lastPts == AV_NOPTS_VALUE;
    started_ = false;
    soundEnd_ = 0;
    resampler_.reset();
    held_.reset();
    firstRead_ = false;
    // The length of a whole packet, the longest of the first ones. Packets
    // of varying lengths (Vorbis's short and long blocks) have times that
    // stray from the lengths they decode to by up to half a long block, and
    // Ogg's differ after a seek: twice the longest stands for a whole packet
    // there.
    const auto& packets = segment.source->audio.packets;
    nominal_ = 0;
    for (size_t n = 0; n < packets.size() && n < 64; ++n)
        nominal_ = std::max(nominal_, packets[n].duration);
    if (!packets.empty() && av_get_audio_frame_duration2(segment.source->audio.parameters.get(), int(packets.front().size)) <= 0)
        nominal_ *= 2;
    if (plan_.audio != StreamAction::Encode) {
        // The packet before the one holding the start primes the decoder.
        const MediaIndex& index = *segment.source;
        copiedTo_ = -1;
        continuesAt_ = -1;
        shownTo_ = index.audio.shownEnd;
        primeFrom_ = start_;
        if (const size_t n = index.FirstEndingAfter(index.audio, start_ + kTimeEps); n < packets.size())
            primeFrom_ = index.Seconds(index.audio, packets[n > 0 ? n - 1 : 0].pts);
        return {};
    }
    decoder_ = OpenDecoder(*input.codecpar, input.time_base);
    if (!decoder_)
        return DecodeFailed("sound", segment.source->path);
    needed_ = SamplesIn(segment, segment.sound.lead);
    filled_ = 0;
    return {};
}

// A copy from an exact start places its packets by their own times, so the
// first one's time must hold: libavformat gives a packet its container
// could not time (Matroska's priming before its cluster's time, read
// without a probe) the time reading started from, which the packet after
// it has too. Such a first packet is placed just before the next.
ExportStatus SoundWriter::Packet(AVPacket* packet)
{
    if (plan_.audio == StreamAction::Encode || !segment_->sound.exactStart)
        return Take(packet);
    if (!firstRead_) {
        firstRead_ = true;
        held_ = MakePacket();
        av_packet_move_ref(held_.get(), packet);
        return {};
    }
    if (held_) {
        PacketPtr first = std::move(held_);
        const int64_t next = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
        const int64_t time = first->pts != AV_NOPTS_VALUE ? first->pts : first->dts;
        if (next != AV_NOPTS_VALUE && (time == AV_NOPTS_VALUE || time >= next)) {
            const int64_t length =
                first->duration > 0 ? first->duration : segment_->source->audio.packets.front().duration;
            first->pts = first->dts = next - std::max<int64_t>(length, 1);
        }
        if (ExportStatus s = Take(first.get()); !s.Ok() || done_)
            return s;
    }
    return Take(packet);
}

bool SoundWriter::SawLastPacket() const
{
    return sawLast_ ||
           (held_ && (held_->pts != AV_NOPTS_VALUE ? held_->pts : held_->dts) >= segment_->sound.lastPts - 2 * nominal_);
}

ExportStatus SoundWriter::Take(AVPacket* packet)
{
    const MediaIndex& index = *segment_->source;
    const IndexedStream& audio = index.audio;
    const SoundCut& cut = segment_->sound;
    const int64_t pts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
    // At the last packet listed, or past it: sound cut into packets of its
    // own (PCM read from a seek point) need not meet the index's, and Ogg's
    // times after a seek may differ from those read from its start by a
    // packet or two.
    if (cut.lastPts != AV_NOPTS_VALUE && pts >= cut.lastPts - 2 * nominal_)
        sawLast_ = true;
    const double t = index.Seconds(audio, pts);
    // A duration the container cannot give (none, or one wrapped around, as
    // Ogg's last packet may have) is that of a usual packet.
    const double given = packet->duration * av_q2d(audio.timeBase);
    const double d = given > 0 && given < 1 ? given : audio.packets.front().duration * av_q2d(audio.timeBase);
    if (t >= cut.feedTo)
        return End();
    if (t + d < cut.feedFrom)
        return {};
    progress_.SourceRead(segment_->offset, t - start_, length_);
    if (plan_.audio != StreamAction::Encode)
        return CopyPacket(packet, t, d);
    return DecodePacket(packet);
}

// remux.c: copied packets are laid end to end at the lengths they decode
// to, each as near its own time as whole packets allow: a packet that would
// land more than half its length early, over the sound already written
// (sound that overlaps the piece before), is dropped, and a gap of more than
// half a packet before one is filled with silence, or left as a gap in the
// times where no silence can be made for the codec. So every segment's
// sound starts at its own time and none drifts. With an edit list the first
// segment's packets keep their own times from the one that primes the
// decoder on, its start landing on the output's start, and the last segment
// takes every packet that starts before its end; the edit list shows
// exactly the segments.
ExportStatus SoundWriter::CopyPacket(AVPacket* packet, double time, double length)
{
    const SoundCut& cut = segment_->sound;
    const bool discarded = packet->flags & AV_PKT_FLAG_DISCARD;
    if (cut.trimPackets) {
        // PCM: the samples inside the segment, to the sample.
        const int bytes = SampleBytes(*segment_->source->audio.parameters);
        const int64_t count = packet->size / bytes;
        const int64_t head = std::clamp<int64_t>(RoundToInt64((start_ - time) * rate_), 0, count);
        const int64_t tail = std::clamp<int64_t>(RoundToInt64((time + double(count) / rate_ - start_ - length_) * rate_), 0, count);
        if (head + tail >= count)
            return time >= start_ ? End() : ExportStatus{};
        packet->data += head * bytes;
        packet->size = int((count - head - tail) * bytes);
        time += double(head) / rate_;
        length = double(count - head - tail) / rate_;
    }
    // A container on a coarse clock (Matroska's milliseconds) rounds the
    // times of packets that follow each other: one within a tick of where
    // the packet before it runs out goes on from there, so that the
    // rounding never moves it, nor drops or pads a packet of a segment that
    // lands near half a packet from its own time. A fixed frame size
    // (AAC's 1,024 samples) is a packet's true length.
    const double tick = std::max(av_q2d(segment_->source->audio.timeBase), 1.0 / rate_);
    if (continuesAt_ >= 0 && std::abs(time - continuesAt_) <= tick + kTimeEps)
        time = continuesAt_;
    const int fixed = av_get_audio_frame_duration2(segment_->source->audio.parameters.get(), packet->size);
    continuesAt_ = time + (fixed > 0 ? double(fixed) / rate_ : length);
    // Samples of the output: where the packet belongs, how far it may land
    // from there, where the segment ends.
    const int64_t target = RoundToInt64((segment_->offset + (time - start_)) * rate_);
    const int64_t sourceLength = std::max<int64_t>(1, RoundToInt64(length * rate_));
    const int64_t half =
        std::max({av_rescale_q(nominal_, segment_->source->audio.timeBase, AVRational{1, rate_}), sourceLength,
                  int64_t(fixed)}) /
        2;
    const int64_t end = RoundToInt64((segment_->offset + length_) * rate_);
    const double middle = time + length / 2;
    int64_t position = copied_;
    const bool first = cut.exactStart && !started_;
    if (first) {
        // From the packet that primes the decoder on, at its own time.
        if (time < primeFrom_ - kTimeEps)
            return {};
        position = target;
        started_ = true;
    } else if (discarded && middle >= start_ &&
               !(copiedTo_ >= 0 && time > copiedTo_ - kTimeEps && time + length < shownTo_ + kTimeEps)) {
        // Not part of the source's sound: its edit list leaves the packet
        // out. The ISO demuxer also marks a fragment whose times come
        // before the fragment it follows, as every fragment after one with
        // a damaged time does; sound that goes on from the sound taken
        // within what the source shows is the source's own.
        return {};
    } else if (middle < start_ && !cut.exactStart) {
        // Sound before the segment. The last such packet may prime the
        // decoder of the output's first sound. Sound that the source hides
        // before its start (a cutting tool puts sound of the piece before
        // there, which that piece then lacks) fills what the output lacks
        // before the seam; it is dropped where sound is written already.
        if (!written_) {
            av_packet_unref(primer_.get());
            if (av_packet_ref(primer_.get(), packet) < 0)
                return OutOfMemory(ExportStep::Write);
            return {};
        }
        if (!discarded)
            return {};
    } else if (discarded) {
        return {};
    }
    if (cut.exactEnd ? position >= end : middle >= start_ + length_)
        return End();
    if (!first) {
        if (position - target > half)
            return {}; // over the sound written already
        if (target - position > half)
            if (ExportStatus s = FillGap(target, half); !s.Ok())
                return s;
        position = copied_;
    }
    copiedTo_ = time + length;
    // A decoder that makes nothing of its first packet (Vorbis) gets the
    // packet before the sound, so that the sound starts at its start.
    if (!written_ && primer_->size > 0) {
        if (DecodesToNothing(*primer_)) {
            lengths_.Samples(*primer_, 0);
            if (ExportStatus s = WriteCopied(primer_.get(), position, 0, 0); !s.Ok())
                return s;
        }
        av_packet_unref(primer_.get());
    }
    // A packet that decodes to nothing (a Vorbis stream's first) still
    // takes its time: the sound after it keeps its place.
    const int64_t samples = lengths_.Samples(*packet, sourceLength);
    return WriteCopied(packet, position, samples, samples > 0 ? samples : sourceLength);
}

// Whether a decoder starting with the packet makes no sound of it.
bool SoundWriter::DecodesToNothing(const AVPacket& packet) const
{
    CodecContextPtr decoder = OpenDecoder(*segment_->source->audio.parameters, segment_->source->audio.timeBase);
    FramePtr frame = MakeFrame();
    return decoder && frame && avcodec_send_packet(decoder.get(), &packet) >= 0 &&
           avcodec_receive_frame(decoder.get(), frame.get()) == AVERROR(EAGAIN);
}

// Silence from the end of the sound written up to `target` (within `half`
// a packet); where the codec allows none, the next packet starts there.
ExportStatus SoundWriter::FillGap(int64_t target, int64_t half)
{
    if (!silenceTried_) {
        silenceTried_ = true;
        silenceMade_ = silence_.Open(*stream_->codecpar);
    }
    while (silenceMade_ && target - copied_ > half) {
        const int frame = silence_.FrameSize();
        PacketPtr packet = silence_.Make(frame > 0 ? frame : int(std::min<int64_t>(target - copied_, 1 << 20)));
        if (!packet)
            break;
        const int64_t samples = lengths_.Samples(*packet, packet->duration);
        if (ExportStatus s = WriteCopied(packet.get(), copied_, samples, samples); !s.Ok())
            return s;
    }
    if (target - copied_ > half)
        copied_ = target;
    return {};
}

// Writes a packet of `samples` at sample `position` of the output; the
// next one goes `advance` samples later.
ExportStatus SoundWriter::WriteCopied(AVPacket* packet, int64_t position, int64_t samples, int64_t advance)
{
    const AVRational samplesBase{1, rate_};
    const AVRational to = stream_->time_base;
    packet->pts = packet->dts = av_rescale_q(position, samplesBase, to);
    packet->duration = std::max<int64_t>(1, av_rescale_q(position + samples, samplesBase, to) - packet->pts);
    packet->flags &= ~AV_PKT_FLAG_DISCARD;
    packet->stream_index = stream_->index;
    packet->pos = -1;
    copied_ = position + advance;
    written_ = true;
    progress_.SoundWritten(double(copied_) / rate_);
    return output_.Write(packet);
}

// transcode.c's decode step; a packet the decoder cannot take is passed
// over, and the gap is filled with silence when the next sound arrives.
ExportStatus SoundWriter::DecodePacket(const AVPacket* packet)
{
    if (avcodec_send_packet(decoder_.get(), packet) < 0 && packet)
        return {};
    const MediaIndex& index = *segment_->source;
    FramePtr frame = MakeFrame();
    for (;;) {
        const int r = avcodec_receive_frame(decoder_.get(), frame.get());
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
            return {};
        if (r < 0)
            return DecodeFailed("sound", index.path, r);
        const int64_t pts = frame->best_effort_timestamp;
        const double t = pts == AV_NOPTS_VALUE ? soundEnd_ : index.Seconds(index.audio, pts);
        if (ExportStatus s = FilterFrame(frame.get(), t); !s.Ok())
            return s;
        av_frame_unref(frame.get());
    }
}

// transcode.c's filter step: the decoded sound that starts at source time
// `time`, cut to the segment and placed by its time (gaps become silence).
ExportStatus SoundWriter::FilterFrame(AVFrame* frame, double time)
{
    if (filled_ >= needed_ || frame->nb_samples <= 0)
        return {};
    const double rateIn = frame->sample_rate;
    const double frameEnd = time + frame->nb_samples / rateIn;
    if (frameEnd <= start_ + kTimeEps)
        return {};
    const AVCodecContext* out = encoding_.encoder.get();
    const double expected = started_ ? soundEnd_ : start_;
    int64_t skip = 0;
    if (time < expected - 0.001)
        skip = std::min<int64_t>(frame->nb_samples, RoundToInt64((expected - time) * rateIn));
    else if (time > expected + 0.001)
        if (ExportStatus s = AddSilence(RoundToInt64((time - expected) * out->sample_rate)); !s.Ok())
            return s;
    started_ = true;
    soundEnd_ = frameEnd;
    if (skip >= frame->nb_samples)
        return {};

    if (!resampler_) {
        // Channels without named positions (WAV and AIFF may leave them
        // out) are taken in the usual order of their count, so that they
        // mix down like named ones.
        AVChannelLayout input{};
        if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
            av_channel_layout_default(&input, frame->ch_layout.nb_channels);
        else
            av_channel_layout_copy(&input, &frame->ch_layout);
        SwrContext* swr = nullptr;
        const int made = swr_alloc_set_opts2(&swr, &encoding_.encoder->ch_layout, out->sample_fmt, out->sample_rate,
                                             &input, AVSampleFormat(frame->format), frame->sample_rate, 0, nullptr);
        av_channel_layout_uninit(&input);
        resampler_.reset(swr);
        if (const int ready = made < 0 ? made : swr_init(swr); ready < 0)
            return ConversionFailed("sound", ready);
    }
    const AVSampleFormat inFormat = AVSampleFormat(frame->format);
    const int bytes = av_get_bytes_per_sample(inFormat);
    const int channels = frame->ch_layout.nb_channels;
    const uint8_t* inputs[64] = {};
    if (av_sample_fmt_is_planar(inFormat)) {
        for (int ch = 0; ch < channels && ch < 64; ++ch)
            inputs[ch] = frame->extended_data[ch] + skip * bytes;
    } else {
        inputs[0] = frame->extended_data[0] + skip * bytes * channels;
    }
    return Resample(inputs, int(frame->nb_samples - skip));
}

// Resamples into the queue, up to the segment's end; null inputs take
// what the resampler still holds.
ExportStatus SoundWriter::Resample(const uint8_t** inputs, int count)
{
    const AVCodecContext* out = encoding_.encoder.get();
    const int capacity = swr_get_out_samples(resampler_.get(), count) + 32;
    FramePtr buffer = EncoderFrame(*out, capacity);
    if (!buffer)
        return OutOfMemory(ExportStep::Encode);
    const int made = swr_convert(resampler_.get(), buffer->extended_data, capacity, inputs, count);
    if (made <= 0)
        return {};
    const int take = int(std::min<int64_t>(made, needed_ - filled_));
    if (take > 0) {
        if (av_audio_fifo_write(queue_.get(), reinterpret_cast<void**>(buffer->extended_data), take) < take)
            return OutOfMemory(ExportStep::Encode);
        filled_ += take;
    }
    return EncodeQueued(false);
}

ExportStatus SoundWriter::AddSilence(int64_t samples)
{
    const AVCodecContext* out = encoding_.encoder.get();
    samples = std::min(samples, needed_ - filled_);
    while (samples > 0) {
        const int chunk = int(std::min<int64_t>(samples, 4096));
        FramePtr buffer = EncoderFrame(*out, chunk);
        if (!buffer)
            return OutOfMemory(ExportStep::Encode);
        av_samples_set_silence(buffer->extended_data, 0, chunk, out->ch_layout.nb_channels, out->sample_fmt);
        if (av_audio_fifo_write(queue_.get(), reinterpret_cast<void**>(buffer->extended_data), chunk) < chunk)
            return OutOfMemory(ExportStep::Encode);
        filled_ += chunk;
        samples -= chunk;
        if (ExportStatus s = EncodeQueued(false); !s.Ok())
            return s;
    }
    return {};
}

ExportStatus SoundWriter::End()
{
    if (held_ && !done_) {
        // Nothing came after the first packet.
        PacketPtr first = std::move(held_);
        if (ExportStatus s = Take(first.get()); !s.Ok())
            return s;
    }
    if (done_)
        return {};
    done_ = true;
    if (plan_.audio != StreamAction::Encode)
        return {};
    if (ExportStatus s = DecodePacket(nullptr); !s.Ok())
        return s;
    if (resampler_)
        if (ExportStatus s = Resample(nullptr, 0); !s.Ok())
            return s;
    decoder_.reset();
    return AddSilence(needed_ - filled_);
}

// transcode.c's encode step: whole encoder frames from the queue, and at
// the end what is left (padded with silence where the encoder takes only
// whole frames).
ExportStatus SoundWriter::EncodeQueued(bool final)
{
    AVCodecContext* c = encoding_.encoder.get();
    const int frameSize = encoding_.frameSize;
    for (;;) {
        const int available = av_audio_fifo_size(queue_.get());
        if (available <= 0 || (!final && available < frameSize))
            return {};
        const bool smallLast =
            c->codec->capabilities & (AV_CODEC_CAP_SMALL_LAST_FRAME | AV_CODEC_CAP_VARIABLE_FRAME_SIZE);
        const int count = std::min(available, frameSize);
        FramePtr frame = EncoderFrame(*c, (count < frameSize && !smallLast) ? frameSize : count);
        if (!frame)
            return OutOfMemory(ExportStep::Encode);
        av_samples_set_silence(frame->extended_data, 0, frame->nb_samples, c->ch_layout.nb_channels, c->sample_fmt);
        av_audio_fifo_read(queue_.get(), reinterpret_cast<void**>(frame->extended_data), count);
        frame->pts = samplesSent_;
        samplesSent_ += count;
        const LibavMessages said;
        if (const int sent = avcodec_send_frame(c, frame.get()); sent < 0)
            return EncodeFailed("sound", sent, said.Text());
        if (ExportStatus s = output_.WriteEncoded(c, stream_, shift_); !s.Ok())
            return s;
        progress_.SoundWritten(double(samplesSent_) / c->sample_rate);
    }
}

ExportStatus SoundWriter::Finish()
{
    if (!encoding_.encoder)
        return {};
    if (ExportStatus s = EncodeQueued(true); !s.Ok())
        return s;
    avcodec_send_frame(encoding_.encoder.get(), nullptr);
    return output_.WriteEncoded(encoding_.encoder.get(), stream_, shift_);
}

} // namespace media
