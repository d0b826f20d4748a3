#include "platform/media/export/SegmentReader.h"

#include "platform/media/codec/FileIo.h"
#include "platform/media/codec/LibavLog.h"

#include <algorithm>
#include <optional>

namespace media {

namespace {

// The packets kept for a next segment: from the key frame before the last
// one read, with the sound before it, and never many or much.
constexpr uint64_t kPacketsBeforeKey = 64;
constexpr size_t kReadBackPackets = 4096;
constexpr size_t kReadBackBytes = size_t(16) << 20;

ExportStatus NoLongerOpens(const MediaIndex& index)
{
    return ExportStatus::Failed(ExportError::kSourceUnreadable, ExportStep::OpenSource,
                                "The movie file " + FileNameOf(index.path) + " no longer opens as it did.");
}

} // namespace

SegmentReader::~SegmentReader()
{
    if (input_ && !failed_ && !(input_->pb && input_->pb->error < 0))
        files_.Keep(*index_, SourceFiles::Open{std::move(input_), std::move(readBack_)});
}

ExportStatus SegmentReader::Open(const MediaIndex& index, bool video, bool sound)
{
    index_ = &index;
    SourceFiles::Open open = files_.Take(index);
    input_ = std::move(open.input);
    reused_ = input_ != nullptr;
    if (!input_)
        input_ = OpenMovieFile(index.path, kLongReadBlock);
    if (!input_)
        return NoLongerOpens(index);
    video_ = video ? index.video.stream : -1;
    sound_ = sound ? index.audio.stream : -1;
    // The packets read before, of the streams read now: another export of
    // the file may have read other ones.
    Forget();
    for (PacketPtr& p : open.readBack)
        if (p->stream_index == video_ || p->stream_index == sound_)
            Remember(std::move(p));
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

bool SegmentReader::GoOn(const Start& start)
{
    if (!reused_ || failed_)
        return false;
    // The first packet needed, and none of them before it.
    size_t from = readBack_.size();
    bool videoFound = !start.video;
    std::optional<size_t> lastSoundBefore;
    bool soundNeededBefore = false;
    const IndexedStream& audio = index_->audio;
    for (size_t i = 0; i < readBack_.size(); ++i) {
        const AVPacket& p = *readBack_[i];
        if (start.video && p.stream_index == video_ && !videoFound && SamePacket(*start.video, p)) {
            videoFound = true;
            from = std::min(from, i);
        }
        if (start.sound && p.stream_index == sound_) {
            const int64_t pts = p.pts != AV_NOPTS_VALUE ? p.pts : p.dts;
            const double t = index_->Seconds(audio, pts);
            const double d = p.duration * av_q2d(audio.timeBase);
            if (t + d < start.soundFrom) {
                if (soundNeededBefore)
                    return false;
                lastSoundBefore = i;
            } else {
                soundNeededBefore = true;
            }
        }
    }
    if (!videoFound || (start.sound && !lastSoundBefore))
        return false;
    if (lastSoundBefore)
        from = std::min(from, *lastSoundBefore);
    replay_ = from;
    return true;
}

// A next segment starts at the last key frame read (a cut at key frames)
// or at the one before it (a cut between them), with a little sound from
// before it: older packets go.
void SegmentReader::Remember(const AVPacket& read)
{
    PacketPtr kept = MakePacket();
    if (!kept || av_packet_ref(kept.get(), &read) < 0) {
        Forget();
        return;
    }
    Remember(std::move(kept));
}

void SegmentReader::Remember(PacketPtr kept)
{
    const AVPacket& packet = *kept;
    readBackBytes_ += size_t(kept->size);
    readBack_.push_back(std::move(kept));
    const uint64_t number = firstKept_ + readBack_.size() - 1;
    if (packet.stream_index == video_ && (packet.flags & AV_PKT_FLAG_KEY)) {
        keysKept_[0] = keysKept_[1];
        keysKept_[1] = number;
    }
    // Where the key frame before the last one stands, less some packets
    // for the sound before it.
    const uint64_t from = keysKept_[0] > kPacketsBeforeKey ? keysKept_[0] - kPacketsBeforeKey : 0;
    while (readBack_.size() > 1 && (firstKept_ < from || readBack_.size() > kReadBackPackets ||
                                    readBackBytes_ > kReadBackBytes)) {
        readBackBytes_ -= size_t(readBack_.front()->size);
        readBack_.pop_front();
        ++firstKept_;
    }
    replay_ = readBack_.size();
}

void SegmentReader::Forget()
{
    readBack_.clear();
    readBackBytes_ = 0;
    replay_ = 0;
    firstKept_ = 0;
    keysKept_[0] = keysKept_[1] = 0;
}

void SegmentReader::Seek(int stream, int64_t timestamp)
{
    Forget();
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
    Forget();
    if (reused_)
        Reopen();
}

void SegmentReader::Reopen()
{
    input_ = OpenMovieFile(index_->path, kLongReadBlock);
    reused_ = false;
    failed_ = !input_ || !Prepare().Ok();
}

ExportStatus SegmentReader::Read(AVPacket* packet, bool& end)
{
    end = false;
    if (failed_)
        return NoLongerOpens(*index_);
    if (replay_ < readBack_.size()) {
        if (av_packet_ref(packet, readBack_[replay_++].get()) < 0) {
            failed_ = true;
            return NoLongerOpens(*index_);
        }
        return {};
    }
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
            !index_->Unbelievable(video ? index_->video : index_->audio, *packet)) {
            Remember(*packet);
            return {};
        }
        av_packet_unref(packet);
    }
}

} // namespace media
