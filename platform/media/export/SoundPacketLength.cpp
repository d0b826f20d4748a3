/*
 * Counts the samples each copied sound packet decodes to. Samples tries a length from the packet
 * size alone, then the codec's parser, then the caller's fallback. The parser's state carries over
 * from call to call, so packets must be passed in the order they are written.
 */
#include "platform/media/export/SoundPacketLength.h"

namespace media {

bool SoundPacketLength::Open(const AVCodecParameters& parameters)
{
    parameters_.reset(avcodec_parameters_alloc());
    if (!parameters_ || avcodec_parameters_copy(parameters_.get(), &parameters) < 0)
        return false;
    parser_.reset(av_parser_init(parameters.codec_id));
    context_.reset();
    if (parser_) {
        parser_->flags |= PARSER_FLAG_COMPLETE_FRAMES;
        context_.reset(avcodec_alloc_context3(nullptr));
        // Without a context the parser is dropped, yet Open still succeeds: only fixed lengths and
        // the fallback remain.
        if (!context_ || avcodec_parameters_to_context(context_.get(), &parameters) < 0)
            parser_.reset();
    }
    return true;
}

int64_t SoundPacketLength::Samples(const AVPacket& packet, int64_t fallback)
{
    if (!parameters_)
        return fallback;
    const int fixed = av_get_audio_frame_duration2(parameters_.get(), packet.size);
    if (fixed > 0)
        return fixed;
    if (parser_ && packet.size > 0) {
        uint8_t* out = nullptr;
        int outSize = 0;
        // Reset so that only a duration set by this parse counts, not one left from the packet
        // before.
        parser_->duration = -1;
        av_parser_parse2(parser_.get(), context_.get(), &out, &outSize, packet.data, packet.size, AV_NOPTS_VALUE,
                         AV_NOPTS_VALUE, -1);
        if (outSize > 0 && parser_->duration >= 0)
            return parser_->duration;
    }
    return fallback;
}

} // namespace media
