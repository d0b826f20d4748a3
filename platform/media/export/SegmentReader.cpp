#include "platform/media/export/SegmentReader.h"

#include "platform/media/codec/LibavLog.h"

namespace media {

namespace {

ExportStatus NoLongerOpens(const MediaIndex& index)
{
    return ExportStatus::Failed(ExportError::kSourceUnreadable, ExportStep::OpenSource,
                                "The movie file " + FileNameOf(index.path) + " no longer opens as it did.");
}

} // namespace

SegmentReader::~SegmentReader()
{
    if (input_ && !failed_ && !(input_->pb && input_->pb->error < 0))
        files_.Keep(*index_, std::move(input_));
}

ExportStatus SegmentReader::Open(const MediaIndex& index, bool video, bool sound)
{
    index_ = &index;
    input_ = files_.Take(index);
    reused_ = input_ != nullptr;
    if (!input_)
        input_ = OpenMovieFile(index.path);
    if (!input_)
        return NoLongerOpens(index);
    video_ = video ? index.video.stream : -1;
    sound_ = sound ? index.audio.stream : -1;
    const ExportStatus prepared = Prepare();
    failed_ = !prepared.Ok();
    return prepared;
}

ExportStatus SegmentReader::Prepare()
{
    const int streams = int(input_->nb_streams);
    // The index already probed this file: its codec parameters stand in
    // for a second probe, which costs a decoded frame per source and
    // dominates joins of many short pieces. Files whose streams only
    // appear while probing still get the full probe.
    if (video_ < streams && sound_ < streams) {
        if (video_ >= 0 && index_->video.parameters &&
            avcodec_parameters_copy(input_->streams[video_]->codecpar, index_->video.parameters.get()) < 0)
            return NoLongerOpens(*index_);
        if (sound_ >= 0 && index_->audio.parameters &&
            avcodec_parameters_copy(input_->streams[sound_]->codecpar, index_->audio.parameters.get()) < 0)
            return NoLongerOpens(*index_);
    } else if (avformat_find_stream_info(input_.get(), nullptr) < 0) {
        return NoLongerOpens(*index_);
    }
    if (video_ >= int(input_->nb_streams) || sound_ >= int(input_->nb_streams))
        return NoLongerOpens(*index_);
    // Set for every stream: an earlier segment may have read other ones.
    for (unsigned i = 0; i < input_->nb_streams; ++i)
        input_->streams[i]->discard = int(i) == video_ || int(i) == sound_ ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    return {};
}

void SegmentReader::Seek(int stream, int64_t timestamp)
{
    const auto seek = [&] {
        return av_seek_frame(input_.get(), stream, timestamp, AVSEEK_FLAG_BACKWARD) >= 0 ||
               avformat_seek_file(input_.get(), stream, INT64_MIN, timestamp, timestamp, 0) >= 0;
    };
    if (seek() || !reused_)
        return;
    // A file opened afresh is read from its beginning where it cannot
    // seek; one that an earlier segment read stands where that one stopped.
    Reopen();
    if (!failed_)
        seek();
}

void SegmentReader::Rewind()
{
    if (reused_)
        Reopen();
}

void SegmentReader::Reopen()
{
    input_ = OpenMovieFile(index_->path);
    reused_ = false;
    failed_ = !input_ || !Prepare().Ok();
}

ExportStatus SegmentReader::Read(AVPacket* packet, bool& end)
{
    end = false;
    if (failed_)
        return NoLongerOpens(*index_);
    for (;;) {
        const LibavMessages said;
        const int read = av_read_frame(input_.get(), packet);
        if (read == AVERROR_EOF || (read == AVERROR(EIO) && input_->pb && avio_feof(input_->pb))) {
            end = true;
            return {};
        }
        if (read < 0) {
            failed_ = true;
            return ExportStatus::Libav(ExportError::kSourceUnreadable, ExportStep::Read,
                                       "Reading the movie file " + FileNameOf(index_->path) + " failed", read, said.Text());
        }
        // Only the packets the index lists: not one cut off, nor one whose
        // times a damaged byte sent a day or more away.
        const bool video = packet->stream_index == video_;
        if ((video || packet->stream_index == sound_) && !IsCutOff(*packet, index_->fileSize) &&
            !index_->Unbelievable(video ? index_->video : index_->audio, *packet))
            return {};
        av_packet_unref(packet);
    }
}

} // namespace media
