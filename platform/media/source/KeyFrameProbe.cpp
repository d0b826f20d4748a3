/*
 * Tells whether an indexed H.264 key frame is an IDR picture by seeking the source file to that
 * packet, reading it and checking its data against the length size from the stream's
 * configuration.
 */
#include "platform/media/source/KeyFrameProbe.h"

#include "platform/media/codec/H264Bitstream.h"

namespace media {

bool FileKeyFrameProbe::StartsAfresh(const MediaIndex& source, int64_t number)
{
    const IndexedStream& video = source.video;
    // Any other codec, an out-of-range packet number or missing codec parameters answers false.
    if (!video.Present() || number < 0 || size_t(number) >= video.packets.size() || !video.parameters)
        return false;
    const AVCodecParameters& par = *video.parameters;
    if (par.codec_id != AV_CODEC_ID_H264)
        return false;
    const auto configuration =
        h264::ParseConfiguration(h264::Bytes(par.extradata, par.extradata + std::max(0, par.extradata_size)));
    if (!configuration)
        return false;
    // One open input per source path, kept across calls; every stream but the video one is
    // discarded, so reads return only its packets.
    InputContextPtr& input = inputs_[source.path];
    if (!input) {
        input = OpenMovieFile(source.path);
        if (!input || video.stream >= int(input->nb_streams))
            return false;
        for (unsigned i = 0; i < input->nb_streams; ++i)
            input->streams[i]->discard = int(i) == video.stream ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    }
    const IndexedPacket& wanted = video.packets[size_t(number)];
    if (av_seek_frame(input.get(), video.stream, wanted.dts, AVSEEK_FLAG_BACKWARD) < 0)
        return false;
    PacketPtr packet = MakePacket();
    // The key frame is the first packet after the seek, or close after it.
    for (int read = 0; read < 64 && av_read_frame(input.get(), packet.get()) >= 0; ++read) {
        const bool found = packet->stream_index == video.stream && packet->pts == wanted.pts;
        const bool idr = found && h264::HoldsIdr(packet->data, size_t(packet->size), configuration->lengthSize);
        av_packet_unref(packet.get());
        if (found)
            return idr;
    }
    return false;
}

} // namespace media
