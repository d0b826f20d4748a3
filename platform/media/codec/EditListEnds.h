// Where a track of an MP4/QuickTime file stops being shown. The muxer
// (libavformat's mov) writes each track one edit that starts at the first
// packet's presentation time and runs to the end of the last frame; a cut
// that copies frames past its end (frames that earlier ones need for
// decoding) sets the edit's end here, after the file is written, together
// with the track's and the movie's durations. Only durations change, in
// place: the file keeps its size and layout.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace media {

struct TrackEnd {
    uint32_t trackId = 0; // the track header's id
    double seconds = 0;   // presentation time at which the track ends
};

// False when the file is not laid out as the muxer writes it (one movie
// box, each listed track with its edit list) or cannot be rewritten.
bool SetEditListEnds(const std::string& path, const std::vector<TrackEnd>& ends);
// The same on a file open for reading and writing.
bool SetEditListEnds(int fd, const std::vector<TrackEnd>& ends);

// Hint tracks (the RTP streaming of a hinted movie) cover what the tracks
// they hint show: the muxer times a hint track's samples as its hinted
// track's are decoded but gives it one edit over all of them, so the movie
// lasted as long as every packet written. Each hint track gets the edit of
// its hinted track that shows media, its start in the hint track's time
// scale, and the movie the duration of its longest track. False when the
// file is not laid out as the muxer writes it. On a file open for reading
// and writing.
bool MatchHintEdits(int fd);

} // namespace media
