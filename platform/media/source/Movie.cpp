/*
 * Answers questions about one movie file from its shared MediaIndex (duration, picture size, data
 * sizes, key frames, frame-exact snapping) and decodes single pictures on demand. Movie holds the
 * index and a playback position. Picture creates a PictureDecoder on first use, and that decoder
 * opens its own demuxer and decoder on its first frame. OpenAsMovie reads the full packet index,
 * while OpenMovieHeader keeps only the header index, whose complete flag is false, so Indexed and
 * NextKeyFrame report nothing there.
 */
#include "platform/media/source/Movie.h"

#include "platform/media/codec/DecoderSetup.h"
#include "platform/media/codec/LibavPtr.h"
#include "platform/media/codec/PictureScaler.h"
#include "platform/media/codec/Rounding.h"
#include "platform/media/source/MediaIndex.h"

extern "C" {
#include <libavutil/imgutils.h>
}

#include <algorithm>
#include <cmath>

namespace media {

// Decodes single frames of one file's video, frame-exactly: it seeks to the
// key frame that the wanted frame depends on and decodes forward to it, and
// keeps going forward without a seek when the wanted frame lies ahead in
// the same group of pictures.
class Movie::PictureDecoder {
public:
    explicit PictureDecoder(const MediaIndex& index) : index_(index) {}

    std::optional<RgbaImage> FrameAt(double seconds)
    {
        const IndexedStream& video = index_.video;
        const int64_t wanted = index_.VideoFrameAt(seconds);
        if (wanted < 0)
            return std::nullopt;
        // lastPts is the latest presentation time the index lists; frames past it come from
        // packets the index leaves out.
        const int64_t wantedPts = video.packets[size_t(wanted)].pts;
        const int64_t lastPts = video.packets[video.byPts.back()].pts;
        // Asking again for the frame already converted returns the cached picture without touching
        // the decoder.
        if (cached_ && cachedPts_ == wantedPts)
            return cached_;
        if (!Open())
            return std::nullopt;

        const int64_t key = index_.DecodeStartFor(wanted);
        const int64_t keyDts = video.packets[size_t(key)].dts;
        // Decoding carries on without a seek only when the last frame produced lies before the
        // wanted one and both share the same key frame. For example, after frame 10 of a group,
        // frame 12 continues forward, while frame 8 or a frame of another group seeks.
        const bool forward = decodedPts_ != AV_NOPTS_VALUE && decodedPts_ < wantedPts && lastKeyDts_ == keyDts;
        if (!forward) {
            // The backward flag lands at or before the key frame's decode time; if that seek
            // fails, it falls back to the stream's start.
            if (av_seek_frame(input_.get(), video.stream, keyDts, AVSEEK_FLAG_BACKWARD) < 0)
                av_seek_frame(input_.get(), video.stream, INT64_MIN, AVSEEK_FLAG_BACKWARD);
            // Flushing drops frames still queued from before the seek, so none of them is taken
            // for the wanted frame.
            avcodec_flush_buffers(decoder_.get());
            lastKeyDts_ = keyDts;
            decodedPts_ = AV_NOPTS_VALUE;
        }

        bool draining = false;
        for (;;) {
            const int received = avcodec_receive_frame(decoder_.get(), frame_.get());
            if (received == 0) {
                const int64_t pts = frame_->best_effort_timestamp;
                decodedPts_ = pts;
                // A frame of a packet the index leaves out (its time cannot
                // be believed) lies after the last listed one; never it.
                if (pts != AV_NOPTS_VALUE && pts >= wantedPts && pts <= lastPts) {
                    cached_ = Convert(*frame_);
                    cachedPts_ = wantedPts;
                    av_frame_unref(frame_.get());
                    return cached_;
                }
                av_frame_unref(frame_.get());
                continue;
            }
            // Anything but "needs more input", end of stream included, ends the request; Fail
            // clears the position state so the next call seeks afresh.
            if (received == AVERROR_EOF || (received != AVERROR(EAGAIN)))
                return Fail();
            // Once the decoder has been flushed, asking for more input means it holds no further
            // frame.
            if (draining)
                return Fail();
            const int read = av_read_frame(input_.get(), packet_.get());
            if (read < 0) {
                // At end of file, a null packet makes the decoder release the frames it holds back
                // for reordering.
                avcodec_send_packet(decoder_.get(), nullptr);
                draining = true;
                continue;
            }
            // Skips the truncated last packet of a cut-short file, as the index does.
            if (packet_->stream_index == video.stream && !IsCutOff(*packet_, index_.fileSize))
                avcodec_send_packet(decoder_.get(), packet_.get());
            av_packet_unref(packet_.get());
        }
    }

private:
    bool Open()
    {
        // The input and decoder are opened once and reused by later frames, which is what makes
        // forward decoding possible.
        if (decoder_)
            return true;
        InputContextPtr input = OpenMovieFile(index_.path);
        if (!input || avformat_find_stream_info(input.get(), nullptr) < 0 || index_.video.stream >= int(input->nb_streams))
            return false;
        // Other streams are discarded so the demuxer does not hand back their packets.
        for (unsigned i = 0; i < input->nb_streams; ++i)
            if (int(i) != index_.video.stream)
                input->streams[i]->discard = AVDISCARD_ALL;
        const AVStream* stream = input->streams[index_.video.stream];
        CodecContextPtr decoder = OpenDecoder(*stream->codecpar, stream->time_base);
        if (!decoder)
            return false;
        input_ = std::move(input);
        decoder_ = std::move(decoder);
        frame_ = MakeFrame();
        packet_ = MakePacket();
        return true;
    }

    std::optional<RgbaImage> Fail()
    {
        decodedPts_ = AV_NOPTS_VALUE;
        lastKeyDts_ = AV_NOPTS_VALUE;
        return std::nullopt;
    }

    std::optional<RgbaImage> Convert(const AVFrame& frame)
    {
        // Scaled to the display size as decoded, then turned upright.
        const bool sideways = index_.rotation % 180 != 0;
        // The decoded picture is still lying down, so a sideways rotation swaps the sizes before
        // scaling. For example, display 1080×1920 at 90° scales to 1920×1080, and Rotated then
        // stands it upright. The max keeps a zero size from reaching the scaler.
        const int width = std::max(1, sideways ? index_.displayHeight : index_.displayWidth);
        const int height = std::max(1, sideways ? index_.displayWidth : index_.displayHeight);
        const AVFrame* picture = scaler_.Scale(frame, width, height, AV_PIX_FMT_RGBA, SWS_BICUBIC);
        if (!picture)
            return std::nullopt;
        return Rotated(CopyRgbaImage(*picture), index_.rotation);
    }

    const MediaIndex& index_;
    InputContextPtr input_;
    CodecContextPtr decoder_;
    PictureScaler scaler_;
    FramePtr frame_;
    PacketPtr packet_;
    int64_t decodedPts_ = AV_NOPTS_VALUE;
    int64_t lastKeyDts_ = AV_NOPTS_VALUE;
    std::optional<RgbaImage> cached_;
    int64_t cachedPts_ = AV_NOPTS_VALUE;
};

Movie::Movie(std::shared_ptr<const MediaIndex> index, std::string path)
    : index_(std::move(index)), path_(std::move(path))
{
}

Movie::~Movie() = default;

bool Movie::Indexed() const { return index_ && index_->complete; }

double Movie::FrameRate() const { return HasVideo() ? av_q2d(index_->frameRate) : 0.0; }

double Movie::Duration() const { return index_ ? index_->duration : 0.0; }
int Movie::MovieWidth() const { return index_ && index_->video.Present() ? index_->displayWidth : 0; }
int Movie::MovieHeight() const { return index_ && index_->video.Present() ? index_->displayHeight : 0; }
bool Movie::HasVideo() const { return index_ && index_->video.Present(); }
bool Movie::HasAudio() const { return index_ && index_->audio.Present(); }

void Movie::SetPosition(double seconds)
{
    // Negative values and NaN (which fails the comparison) both become 0; the result is then
    // capped at the duration.
    if (!(seconds > 0))
        seconds = 0;
    position_ = std::min(seconds, Duration());
}

std::optional<RgbaImage> Movie::Picture()
{
    if (!HasVideo())
        return std::nullopt;
    if (!decoder_)
        decoder_ = std::make_unique<PictureDecoder>(*index_);
    return decoder_->FrameAt(position_);
}

int64_t Movie::TimeScale() const { return index_ ? index_->timeScale : 600; }

int64_t Movie::TimeDuration() const
{
    // Rounded up, so that DataSize(0, TimeDuration()) spans every packet.
    return CeilToInt64(Duration() * double(TimeScale()) - 1e-6);
}

int64_t Movie::DataSize(int64_t start, int64_t duration) const
{
    if (!index_ || duration <= 0)
        return 0;
    const int64_t end = start + duration;
    int64_t bytes = 0;
    // Scans every packet of both streams, counting those whose presentation time in time-scale
    // units lies in [start, start + duration). Discarded packets are never counted.
    for (const IndexedStream* stream : {&index_->video, &index_->audio})
        for (const IndexedPacket& p : stream->packets) {
            if (p.discard)
                continue;
            const int64_t t = index_->Units(*stream, p.pts);
            if (t >= start && t < end)
                bytes += p.size;
        }
    return bytes;
}

bool Movie::NextKeyFrame(int64_t& time, int64_t& duration) const
{
    if (!HasVideo() || !Indexed())
        return false;
    const IndexedStream& video = index_->video;
    const auto& keys = video.keysByPts;
    // keysByPts is in presentation order, so a binary search finds the first key frame at or after
    // `time`.
    const auto next = std::partition_point(keys.begin(), keys.end(), [&](uint32_t n) {
        return index_->Units(video, video.packets[n].pts) < time;
    });
    if (next == keys.end()) {
        // Past the last key frame, time becomes -1 and duration is left as it was.
        time = -1;
        return true;
    }
    const IndexedPacket& p = video.packets[*next];
    time = index_->Units(video, p.pts);
    // The duration is the difference of the two rescaled ends, so it stays exact in units.
    duration = index_->Units(video, p.pts + p.duration) - time;
    return true;
}

double Movie::FrameStartAt(double seconds) const
{
    return index_ ? media::FrameStartAt(*index_, seconds) : seconds;
}

std::vector<double> Movie::KeyFrameTimes() const
{
    std::vector<double> times;
    if (!HasVideo())
        return times;
    for (uint32_t n : index_->video.keysByPts)
        times.push_back(index_->Seconds(index_->video, index_->video.packets[n].pts));
    return times;
}

std::vector<MovieSegment> Movie::Timeline() const
{
    if (!index_ || index_->duration <= 0)
        return {};
    // A single segment spans the whole source; an index without a positive duration gives no
    // segments.
    return {MovieSegment{index_, 0.0, index_->duration}};
}

std::shared_ptr<Movie> OpenAsMovie(const std::string& path)
{
    auto index = BuildMediaIndex(path);
    if (!index)
        return nullptr;
    return std::make_shared<Movie>(std::move(index), path);
}

std::shared_ptr<Movie> OpenMovieHeader(const std::string& path)
{
    // The staged reader is dropped after its header; the Movie keeps only the header index.
    const auto build = StagedIndex::Start(path);
    if (!build)
        return nullptr;
    return std::make_shared<Movie>(build->Header(), path);
}

FrameSpan SnapToFrames(const MediaIndex& source, double start, double end)
{
    const IndexedStream& video = source.video;
    if (!video.Present() || video.byPts.empty())
        return {start, end};
    const IndexedPacket& last = video.packets[video.byPts.back()];
    const double videoEnd = source.Seconds(video, last.pts + last.duration);
    auto snap = [&](double t) {
        // The candidates around t: the frame start at or before it and the
        // one after it, the end of the video, and the source's two ends.
        double below = 0, above = source.duration;
        const auto& order = video.byPts;
        // upper_bound finds the first frame shown after t, so the frame before it starts at or
        // before t.
        auto next = std::upper_bound(order.begin(), order.end(), t, [&](double time, uint32_t n) {
            return time < source.Seconds(video, video.packets[n].pts);
        });
        if (next != order.begin())
            below = std::max(below, source.Seconds(video, video.packets[*(next - 1)].pts));
        if (next != order.end())
            above = std::min(above, source.Seconds(video, video.packets[*next].pts));
        // For example, with video ending at 5 s, a duration of 6 s, and t = 5.3, below becomes 5
        // and above 6, so t snaps to 5.
        if (videoEnd <= t)
            below = std::max(below, videoEnd);
        else
            above = std::min(above, videoEnd);
        // A t outside [below, above] is clamped, so a negative time becomes 0 and one past the
        // duration becomes the duration.
        if (t <= below || t >= above)
            return std::clamp(t, below, above);
        // Frames at 0.04 and 0.08 send 0.05 to 0.04; an exact tie, within 1e-9, goes to the
        // earlier boundary.
        return t - below <= above - t + 1e-9 ? below : above;
    };
    return {snap(start), snap(end)};
}

double FrameStartAt(const MediaIndex& source, double seconds)
{
    const IndexedStream& video = source.video;
    const int64_t shown = source.VideoFrameAt(seconds);
    if (shown < 0)
        return seconds;
    const IndexedPacket& last = video.packets[video.byPts.back()];
    // At or past the end of the video, the time is returned unchanged.
    if (seconds >= source.Seconds(video, last.pts + last.duration))
        return seconds;
    const double start = source.Seconds(video, video.packets[size_t(shown)].pts);
    // A frame that starts after `seconds` is accepted only within the slack. For example, on a
    // millisecond clock at 30 fps, frame 32 stamped 1.067 s counts for 32/30 s. Otherwise, such as
    // for a time before the first frame, the time is kept.
    return start <= seconds + source.Slack(video) ? start : seconds;
}

} // namespace media
