// A movie whose content is an edit list of spans of other movies. Opened
// from a file it starts as that file's whole media; created with
// CreateMovie it starts empty. Appending a span records it in the edit list
// (see MovieSegment for the rules); the media stays in the source files
// until an exporter writes the movie.
//
// While the edit list is the movie's own file, whole and unedited, every
// answer comes from that file. After an edit the answers come from the
// segments: the duration is the sum of their lengths, the picture size is
// the first segment's, the picture, key frames and data sizes are those of
// the sources mapped onto the edited time line, and the time scale is the
// first segment's (600 while empty).
#pragma once

#include "platform/media/source/Movie.h"

namespace media {

class EditableMovie : public Movie {
public:
    EditableMovie(std::shared_ptr<const MediaIndex> index, std::string path);

    // Appends the part of `source` from `start` for `length` seconds (both
    // clipped to the source, both ends moved to frame starts as
    // MovieSegment's rules say) to the end of the edit list. False when
    // nothing of the source lies in that span.
    bool AppendMovieSegment(const Movie& source, double start, double length);

    const std::vector<MovieSegment>& Segments() const { return segments_; }

    double Duration() const override;
    int MovieWidth() const override;
    int MovieHeight() const override;
    bool HasVideo() const override;
    bool HasAudio() const override;
    std::optional<RgbaImage> Picture() override;
    double FrameStartAt(double seconds) const override;
    int64_t TimeScale() const override;
    int64_t DataSize(int64_t start, int64_t duration) const override;
    bool NextKeyFrame(int64_t& time, int64_t& duration) const override;
    std::vector<double> KeyFrameTimes() const override;
    std::vector<MovieSegment> Timeline() const override { return segments_; }

private:
    bool Edited() const { return edited_; }
    const MovieSegment* FirstWithVideo() const;

    std::vector<MovieSegment> segments_;
    bool edited_ = false;
    std::shared_ptr<Movie> pictureSource_; // opened on demand for Picture()
    std::string pictureSourcePath_;
};

// The file opened as an editable movie; null when it is not a movie.
std::shared_ptr<EditableMovie> OpenEditableMovie(const std::string& path);

// An empty editable movie to be stored at `path`; null when no file can be
// made there (the folder is missing or not writable, or the name is a
// folder's). Nothing is written: the file appears only when an export of
// the movie is complete (MovieExporter::ExportToFile), so a run that fails
// or is killed leaves nothing under the name. A file that already exists
// there is checked for writing but left as it is: an export replaces it
// only when it is complete, so a movie that is also one of the sources
// stays readable until then.
std::shared_ptr<EditableMovie> CreateMovie(const std::string& path);

} // namespace media
