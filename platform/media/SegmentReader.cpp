#include "platform/media/SegmentReader.h"

namespace media {

ExportStatus SegmentReader::Open(const MediaIndex& index, bool video, bool sound)
{
    index_ = &index;
    input_ = OpenMovieFile(index.path);
    if (!input_)
        return ExportError::kSourceUnreadable;
    video_ = video ? index.video.stream : -1;
    sound_ = sound ? index.audio.stream : -1;
    const int streams = int(input_->nb_streams);
    // The index already probed this file: its codec parameters stand in
    // for a second probe, which costs a decoded frame per source and
    // dominates joins of many short pieces. Files whose streams only
    // appear while probing still get the full probe.
    if (video_ < streams && sound_ < streams) {
        if (video_ >= 0 && index.video.parameters &&
            avcodec_parameters_copy(input_->streams[video_]->codecpar, index.video.parameters.get()) < 0)
            return ExportError::kSourceUnreadable;
        if (sound_ >= 0 && index.audio.parameters &&
            avcodec_parameters_copy(input_->streams[sound_]->codecpar, index.audio.parameters.get()) < 0)
            return ExportError::kSourceUnreadable;
    } else if (avformat_find_stream_info(input_.get(), nullptr) < 0) {
        return ExportError::kSourceUnreadable;
    }
    if (video_ >= int(input_->nb_streams) || sound_ >= int(input_->nb_streams))
        return ExportError::kSourceUnreadable;
    for (unsigned i = 0; i < input_->nb_streams; ++i)
        if (int(i) != video_ && int(i) != sound_)
            input_->streams[i]->discard = AVDISCARD_ALL;
    return ExportError::kNone;
}

void SegmentReader::Seek(int stream, int64_t timestamp)
{
    if (av_seek_frame(input_.get(), stream, timestamp, AVSEEK_FLAG_BACKWARD) < 0)
        avformat_seek_file(input_.get(), stream, INT64_MIN, timestamp, timestamp, 0);
}

ExportStatus SegmentReader::Read(AVPacket* packet, bool& end)
{
    end = false;
    for (;;) {
        const int read = av_read_frame(input_.get(), packet);
        if (read == AVERROR_EOF || (read == AVERROR(EIO) && input_->pb && avio_feof(input_->pb))) {
            end = true;
            return ExportError::kNone;
        }
        if (read < 0)
            return ExportError::kSourceUnreadable;
        if ((packet->stream_index == video_ || packet->stream_index == sound_) && !IsCutOff(*packet, index_->fileSize))
            return ExportError::kNone;
        av_packet_unref(packet);
    }
}

} // namespace media
