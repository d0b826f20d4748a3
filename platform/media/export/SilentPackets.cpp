/*
 * Makes packets of silence with the stream's own encoder, and only when its output fits the
 * stream. Open sets up the encoder from the stream's parameters and turns it down if its
 * configuration bytes or frame size differ from the stream's. For codecs with a fixed frame size,
 * Open encodes one steady-state frame, keeps that packet and frees the encoder, and each Make then
 * hands out a reference to it. For codecs that take any length, the encoder stays open and each
 * Make encodes the requested samples. Open must succeed before Make is called.
 */
#include "platform/media/export/SilentPackets.h"

#include "platform/media/export/EncoderSetup.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libavutil/samplefmt.h>
}

#include <cstring>

namespace media {

bool SilentPackets::Open(const AVCodecParameters& stream)
{
    const AVCodec* codec = avcodec_find_encoder(stream.codec_id);
    // Experimental encoders are turned down as well as missing ones.
    if (!codec || (codec->capabilities & AV_CODEC_CAP_EXPERIMENTAL))
        return false;
    encoder_.reset(avcodec_alloc_context3(codec));
    AVCodecContext* c = encoder_.get();
    if (!c || av_channel_layout_copy(&c->ch_layout, &stream.ch_layout) < 0)
        return false;
    c->sample_rate = stream.sample_rate;
    c->time_base = AVRational{1, stream.sample_rate};
    // The encoder's first listed sample format is used, or the stream's format when the encoder
    // lists none.
    c->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AVSampleFormat(stream.format);
    if (stream.profile != FF_PROFILE_UNKNOWN)
        c->profile = stream.profile;
    // A global header makes the encoder put its configuration in extradata, which the byte check
    // below compares with the stream's.
    if (stream.extradata_size > 0)
        c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    // Every frame stands alone: MP3's bit reservoir would reach into the
    // sound before the gap.
    av_opt_set_int(c, "reservoir", 0, AV_OPT_SEARCH_CHILDREN);
    if (avcodec_open2(c, codec, nullptr) < 0)
        return false;
    const bool sameConfiguration = c->extradata_size == stream.extradata_size &&
                                   (stream.extradata_size == 0 ||
                                    std::memcmp(c->extradata, stream.extradata, size_t(stream.extradata_size)) == 0);
    if (!sameConfiguration)
        return false;
    // No fixed length when the codec accepts variable frame sizes or reports no frame size; a
    // stream frame_size of 0 is not checked.
    const bool anyLength = (codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE) || c->frame_size <= 0;
    if (!anyLength && stream.frame_size > 0 && c->frame_size != stream.frame_size)
        return false;
    frameSize_ = anyLength ? 0 : c->frame_size;
    if (frameSize_ > 0) {
        // A frame from the encoder's steady state, past its start-up.
        for (int i = 0; i < 4 && !frame_; ++i)
            frame_ = Encode(frameSize_);
        for (int i = 0; i < 3; ++i)
            if (PacketPtr later = Encode(frameSize_))
                frame_ = std::move(later);
        if (!frame_)
            return false;
        // With the packet kept, the encoder is no longer needed; Make only hands out references.
        encoder_.reset();
    }
    return true;
}

// Sends `samples` of silence; the packet that comes out, if one does.
PacketPtr SilentPackets::Encode(int samples)
{
    AVCodecContext* c = encoder_.get();
    FramePtr frame = EncoderFrame(*c, samples);
    if (!frame)
        return nullptr;
    av_samples_set_silence(frame->extended_data, 0, samples, c->ch_layout.nb_channels, c->sample_fmt);
    if (avcodec_send_frame(c, frame.get()) < 0)
        return nullptr;
    PacketPtr packet = MakePacket();
    if (!packet || avcodec_receive_packet(c, packet.get()) < 0)
        return nullptr;
    return packet;
}

PacketPtr SilentPackets::Make(int samples)
{
    if (frameSize_ > 0) {
        // Every copy lasts one frame, whatever `samples` asks for.
        PacketPtr copy = frame_ ? MakePacket() : nullptr;
        if (!copy || av_packet_ref(copy.get(), frame_.get()) < 0)
            return nullptr;
        copy->duration = frameSize_;
        return copy;
    }
    if (!encoder_ || samples <= 0)
        return nullptr;
    PacketPtr packet = Encode(samples);
    // The time base is 1/sample_rate, so the duration is in samples: 480 samples at 48 kHz give
    // 480 ticks, 10 ms.
    if (packet)
        packet->duration = samples;
    return packet;
}

} // namespace media
