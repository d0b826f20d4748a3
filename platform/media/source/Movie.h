// A movie opened from a file: its duration, picture size, the frame at the
// current position, its time scale, key frames and data sizes.
//
// Times are seconds (double) except where a method speaks of time-scale
// units: those are 64-bit counts of 1/TimeScale() seconds from the movie's
// start, and never wrap.
//
// The time scale is the video stream's own clock when a frame lasts a whole
// number of its ticks (e.g. 12800 for 25 fps H.264 in MP4, 25 in AVI),
// otherwise a multiple of the frame rate's numerator at or above 600 that
// keeps a frame a whole number of units (30000 for 29.97 fps); for a movie
// with sound only it is the sample rate. So TimeScale() divided by the
// duration of a video sample gives the frame rate exactly.
//
// A Movie is used from one thread at a time. The media is read from the file
// on demand; the packet index is read when it opens.
#pragma once

#include "platform/media/codec/RgbaImage.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace media {

struct MediaIndex;

// One span of a source movie in an edit list. Plain data; the rules:
//  - `start` and `length` are seconds of the source's own time line;
//    0 <= start, 0 < length, start + length <= the source's duration
//    (AppendMovieSegment clips a span to the source and drops an empty one);
//  - segments play back to back in list order: segment i begins at the sum
//    of the lengths of segments 0 .. i-1, and the movie's duration is the
//    sum of all lengths;
//  - `source` is the source file's shared, immutable index (path, streams,
//    packets); the media itself stays in that file and is never copied
//    until an export reads it;
//  - both ends lie on frame starts: each is moved to the nearest time at
//    which a frame of the source's video starts (the end of its last frame
//    and the source's two ends count too; of two equally near, the
//    earlier), and the segment holds the frames whose presentation time
//    lies in [start, start + length). So segments cut at the same time hold
//    every frame of their span exactly once. Sound is cut at the sample at
//    the same times; a source without video keeps the times as given.
struct MovieSegment {
    std::shared_ptr<const MediaIndex> source;
    double start = 0;
    double length = 0;
};

// The span [start, end) of the source with both ends moved to frame starts,
// as MovieSegment's rules say.
struct FrameSpan {
    double start = 0;
    double end = 0;
};
FrameSpan SnapToFrames(const MediaIndex& source, double start, double end);

// The start of the video frame shown at `seconds` of the source: the last
// frame that starts at or before it, as MediaIndex::VideoFrameAt finds it.
// `seconds` itself where no frame is shown: without video, before the
// first frame, or past the end of the picture while the sound goes on.
double FrameStartAt(const MediaIndex& source, double seconds);

class Movie {
public:
    explicit Movie(std::shared_ptr<const MediaIndex> index, std::string path);
    virtual ~Movie();
    Movie(const Movie&) = delete;
    Movie& operator=(const Movie&) = delete;

    const std::string& Path() const { return path_; }

    // Whether the movie's packets are read. A movie shown from its file's
    // header while they are read (MovieLoad) knows its picture size, frame
    // rate and the duration the header states, but no key frames, frame
    // starts or data sizes, and cannot be exported.
    bool Indexed() const;
    // Frames per second as the file states them; 0 without video.
    double FrameRate() const;

    virtual double Duration() const;
    // Display size in pixels (sample aspect ratio applied to the width,
    // turned upright when the movie says its pictures are sideways); 0 for
    // a movie without picture.
    virtual int MovieWidth() const;
    virtual int MovieHeight() const;
    virtual bool HasVideo() const;
    virtual bool HasAudio() const;

    // Current time in seconds, kept within 0 .. Duration().
    double Position() const { return position_; }
    void SetPosition(double seconds);

    // The frame shown at Position(), decoded exactly (not the nearest key
    // frame), upright at MovieWidth() x MovieHeight(). Empty without picture or
    // when the file can no longer be decoded.
    virtual std::optional<RgbaImage> Picture();

    // The start of the frame shown at `seconds` (see the function of that
    // name); `seconds` for a movie without picture.
    virtual double FrameStartAt(double seconds) const;

    // Time-scale units per second (see above) and the duration in them.
    virtual int64_t TimeScale() const;
    int64_t TimeDuration() const;

    // Bytes of media data (video and sound packets) whose time lies within
    // [start, start + duration), both in time-scale units.
    virtual int64_t DataSize(int64_t start, int64_t duration) const;

    // From `time` (time-scale units): sets `time` to the time of the first
    // video key frame at or after it and `duration` to the length of the
    // video sample there; `time` becomes -1 when there is none. False, with
    // both left alone, when the movie has no video to answer from.
    virtual bool NextKeyFrame(int64_t& time, int64_t& duration) const;

    // Seconds of every video key frame, in order (empty without video).
    virtual std::vector<double> KeyFrameTimes() const;

    // The movie as an edit list: a movie opened from a file is one segment
    // of the whole file.
    virtual std::vector<MovieSegment> Timeline() const;

protected:
    const std::shared_ptr<const MediaIndex>& Index() const { return index_; }

private:
    class PictureDecoder;

    std::shared_ptr<const MediaIndex> index_; // null for a movie without media
    std::string path_;
    double position_ = 0;
    std::unique_ptr<PictureDecoder> decoder_;
};

// The file as a movie; null for anything that is not one (a folder, a text
// file, an empty, random or damaged file, a file without video or sound).
std::shared_ptr<Movie> OpenAsMovie(const std::string& path);
// The file as a movie from its header alone (Indexed() false), as a window
// first shows it: quick whatever the movie's length. Null when the header
// tells it is not a movie.
std::shared_ptr<Movie> OpenMovieHeader(const std::string& path);

} // namespace media
