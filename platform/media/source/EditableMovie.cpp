/*
 * Presents a movie as an ordered list of segments, each one a span of time on some indexed source
 * file. Until an append succeeds, `edited_` stays false and every query falls through to the Movie
 * base, which reads the single file. Once edited, each query walks the segments, summing their
 * lengths into `offset`. It maps a time `t` on the edited line to the source time `s.start + (t -
 * offset)`. `Picture` opens a Movie on the segment's source and keeps it while the path stays the
 * same. `CreateMovie` makes a movie without an index after checking that the path can be written.
 */
#include "platform/media/source/EditableMovie.h"

#include "platform/media/codec/Rounding.h"
#include "platform/media/source/MediaIndex.h"

#include <algorithm>
#include <cmath>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace media {

namespace {

constexpr double kTimeEpsilon = 1e-9;

} // namespace

EditableMovie::EditableMovie(std::shared_ptr<const MediaIndex> index, std::string path)
    : Movie(index, std::move(path))
{
    // The whole file becomes the first segment, so later appends follow it on the edited line.
    if (index && index->duration > 0)
        segments_.push_back(MovieSegment{index, 0.0, index->duration});
}

bool EditableMovie::AppendMovieSegment(const Movie& source, double start, double length)
{
    // `!(length > 0)` also rejects NaN, and the isfinite checks reject infinities.
    if (!(length > 0) || !std::isfinite(start) || !std::isfinite(length))
        return false;
    // A negative start shortens the span: start −2 with length 5 becomes start 0 with length 3. A
    // length that drops to zero or below appends nothing and returns false.
    if (start < 0) {
        length += start;
        start = 0;
    }
    const double end = start + length;
    bool appended = false;
    double offset = 0; // start of the current source segment on the source's time line
    // `offset` is each part's start on the source's line. For a part at offset 4 with length 10, a
    // request for 6..20 overlaps it from 6 to 14, and 10..14 on the edited line maps to part.start
    // + 2 through part.start + 10.
    for (const MovieSegment& part : source.Timeline()) {
        const double from = std::max(start, offset);
        const double to = std::min(end, offset + part.length);
        if (to - from > kTimeEpsilon) {
            // On the part's source, with both ends on frame starts and
            // within the part.
            const FrameSpan span =
                SnapToFrames(*part.source, part.start + (from - offset), part.start + (to - offset));
            // Snapping to frame starts can reach outside the part, so the span is clamped back
            // into it.
            const double sourceFrom = std::max(span.start, part.start);
            const double sourceTo = std::min(span.end, part.start + part.length);
            if (sourceTo - sourceFrom > kTimeEpsilon) {
                segments_.push_back(MovieSegment{part.source, sourceFrom, sourceTo - sourceFrom});
                appended = true;
            }
        }
        offset += part.length;
    }
    // A call that appended nothing leaves `edited_` as it was.
    if (appended)
        edited_ = true;
    return appended;
}

double EditableMovie::Duration() const
{
    if (!Edited())
        return Movie::Duration();
    double sum = 0;
    for (const MovieSegment& s : segments_)
        sum += s.length;
    return sum;
}

const MovieSegment* EditableMovie::FirstWithVideo() const
{
    for (const MovieSegment& s : segments_)
        if (s.source->video.Present())
            return &s;
    return nullptr;
}

int EditableMovie::MovieWidth() const
{
    if (!Edited())
        return Movie::MovieWidth();
    // On the edited line the size comes from the first segment whose source has video, or 0 when
    // none does.
    const MovieSegment* s = FirstWithVideo();
    return s ? s->source->displayWidth : 0;
}

int EditableMovie::MovieHeight() const
{
    if (!Edited())
        return Movie::MovieHeight();
    const MovieSegment* s = FirstWithVideo();
    return s ? s->source->displayHeight : 0;
}

bool EditableMovie::HasVideo() const
{
    return Edited() ? FirstWithVideo() != nullptr : Movie::HasVideo();
}

bool EditableMovie::HasAudio() const
{
    if (!Edited())
        return Movie::HasAudio();
    return std::any_of(segments_.begin(), segments_.end(),
                       [](const MovieSegment& s) { return s.source->audio.Present(); });
}

std::optional<RgbaImage> EditableMovie::Picture()
{
    if (!Edited())
        return Movie::Picture();
    double offset = 0;
    const double at = Position();
    for (size_t i = 0; i < segments_.size(); ++i) {
        const MovieSegment& s = segments_[i];
        const bool last = i + 1 == segments_.size();
        // The last segment also takes times at or past the end, so the final picture is still
        // shown there.
        if (at < offset + s.length || last) {
            if (!s.source->video.Present())
                return std::nullopt;
            // The cached source Movie is kept while consecutive queries land in the same file, and
            // replaced when the path changes.
            if (!pictureSource_ || pictureSourcePath_ != s.source->path) {
                pictureSource_ = std::make_shared<Movie>(s.source, s.source->path);
                pictureSourcePath_ = s.source->path;
            }
            // Clamped into 0..length, so a time past the end shows the segment's last moment.
            const double inside = std::min(at - offset, s.length);
            pictureSource_->SetPosition(s.start + std::max(0.0, inside));
            return pictureSource_->Picture();
        }
        offset += s.length;
    }
    return std::nullopt;
}

double EditableMovie::FrameStartAt(double seconds) const
{
    if (!Edited())
        return Movie::FrameStartAt(seconds);
    // In the segment that Picture shows at that time; a frame that starts
    // before its segment is shown from the segment's start.
    double offset = 0;
    for (size_t i = 0; i < segments_.size(); ++i) {
        const MovieSegment& s = segments_[i];
        if (seconds < offset + s.length || i + 1 == segments_.size()) {
            const double inside = std::clamp(seconds - offset, 0.0, s.length);
            // A frame that starts before the segment maps to the segment's start. For a segment
            // starting at 10, a frame starting at 9.98 gives −0.02, which is raised to 0, so the
            // result is `offset`.
            return offset + std::max(0.0, media::FrameStartAt(*s.source, s.start + inside) - s.start);
        }
        offset += s.length;
    }
    return seconds;
}

int64_t EditableMovie::TimeScale() const
{
    if (!Edited())
        return Movie::TimeScale();
    // The scale of the first segment's source is used; 600 only when there are no segments.
    return segments_.empty() ? 600 : segments_.front().source->timeScale;
}

int64_t EditableMovie::DataSize(int64_t start, int64_t duration) const
{
    if (!Edited())
        return Movie::DataSize(start, duration);
    if (duration <= 0)
        return 0;
    const double scale = double(TimeScale());
    // `start` and `duration` are in TimeScale units and are turned into seconds on the edited
    // line.
    const double from = start / scale, to = (start + duration) / scale;
    int64_t bytes = 0;
    double offset = 0;
    for (const MovieSegment& s : segments_) {
        const double a = std::max(from, offset), b = std::min(to, offset + s.length);
        if (b > a) {
            const double sa = s.start + (a - offset), sb = s.start + (b - offset);
            for (const IndexedStream* stream : {&s.source->video, &s.source->audio})
                for (const IndexedPacket& p : stream->packets) {
                    const double t = s.source->Seconds(*stream, p.pts);
                    // A packet counts when its presentation time lies in [sa, sb), with both ends
                    // shifted down by the epsilon. Video and audio packets are both summed.
                    if (t >= sa - kTimeEpsilon && t < sb - kTimeEpsilon)
                        bytes += p.size;
                }
        }
        offset += s.length;
    }
    return bytes;
}

namespace {

// The source's key frames from the first shown at or after `seconds`, in
// presentation order.
std::vector<uint32_t>::const_iterator KeysFrom(const MediaIndex& source, double seconds)
{
    const IndexedStream& video = source.video;
    // partition_point needs `keysByPts` ordered by presentation time, which the lambda's
    // comparison assumes.
    return std::partition_point(video.keysByPts.begin(), video.keysByPts.end(),
                                [&](uint32_t n) { return source.Seconds(video, video.packets[n].pts) < seconds; });
}

} // namespace

std::vector<double> EditableMovie::KeyFrameTimes() const
{
    if (!Edited())
        return Movie::KeyFrameTimes();
    // Times on the edited line of the sources' key frames within each span.
    std::vector<double> times;
    double offset = 0;
    for (const MovieSegment& s : segments_) {
        const IndexedStream& video = s.source->video;
        // Searching from just before `s.start` includes a key frame lying exactly at the segment's
        // start.
        for (auto key = KeysFrom(*s.source, s.start - kTimeEpsilon); key != video.keysByPts.end(); ++key) {
            const double t = s.source->Seconds(video, video.packets[*key].pts);
            if (t >= s.start + s.length - kTimeEpsilon)
                break;
            // A key frame within the epsilon before `s.start` is placed at the segment's start
            // rather than before it.
            times.push_back(offset + std::max(0.0, t - s.start));
        }
        offset += s.length;
    }
    return times;
}

bool EditableMovie::NextKeyFrame(int64_t& time, int64_t& duration) const
{
    if (!Edited())
        return Movie::NextKeyFrame(time, duration);
    if (!HasVideo())
        return false;
    const double scale = double(TimeScale());
    double offset = 0;
    for (const MovieSegment& s : segments_) {
        const IndexedStream& video = s.source->video;
        for (auto key = KeysFrom(*s.source, s.start - kTimeEpsilon); key != video.keysByPts.end(); ++key) {
            const IndexedPacket& p = video.packets[*key];
            const double t = s.source->Seconds(video, p.pts);
            if (t >= s.start + s.length - kTimeEpsilon)
                break;
            // `time` is both input and output: the first key frame at or after it, in TimeScale
            // units, replaces it.
            const int64_t units = RoundToInt64((offset + std::max(0.0, t - s.start)) * scale);
            if (units >= time) {
                time = units;
                // The packet's duration in stream time-base ticks, converted to TimeScale units.
                duration = RoundToInt64(p.duration * av_q2d(video.timeBase) * scale);
                return true;
            }
        }
        offset += s.length;
    }
    // No later key frame is reported as `time` −1 together with true; false only means there is no
    // video.
    time = -1;
    return true;
}

std::shared_ptr<EditableMovie> OpenEditableMovie(const std::string& path)
{
    auto index = BuildMediaIndex(path);
    if (!index)
        return nullptr;
    return std::make_shared<EditableMovie>(std::move(index), path);
}

std::shared_ptr<EditableMovie> CreateMovie(const std::string& path)
{
    if (path.empty())
        return nullptr;
    struct stat info {};
    const bool exists = ::stat(path.c_str(), &info) == 0;
    // errno is saved at once, before later calls can change it.
    const int missing = exists ? 0 : errno;
    if (exists) {
        // Opened for writing, not changed: the export replaces it later.
        const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return nullptr;
        ::close(fd);
    } else {
        const std::string folder = std::filesystem::path(path).parent_path().string();
        const char* where = folder.empty() ? "." : folder.c_str();
        // Only a plain missing file is accepted. Its folder, or "." for a bare name, must be a
        // directory that the effective user can write and search.
        if (missing != ENOENT || ::stat(where, &info) != 0 || !S_ISDIR(info.st_mode) ||
            ::faccessat(AT_FDCWD, where, W_OK | X_OK, AT_EACCESS) != 0)
            return nullptr;
    }
    // With a null index the constructor adds no segment, so the movie starts empty and unedited.
    return std::make_shared<EditableMovie>(nullptr, path);
}

} // namespace media
