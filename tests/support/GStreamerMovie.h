// What GStreamer makes of a movie file, as a reader independent of libav's
// demuxers: the container goes through GStreamer's own demuxer (qtdemux for
// the MP4/QuickTime family, matroskademux, avidemux), decodebin
// picks the decoders, and each stream is taken as a player shows it: the
// pictures and the sound inside the segment the demuxer announces (an edit
// list's start and end included), timed as the player's clock runs.
//
// gst-launch-1.0 runs as a child process, so GStreamer stays outside the
// tests' sanitizers and allocator checks. It writes what it decoded, with
// those times, as raw pictures and sound into a Matroska file of its own,
// which DecodeMovie() then reads: only unpacking raw data and times is
// left to libav.
//
// Usage:
//   GStreamerMovie read = ReadWithGStreamer(path, true, true);
//   ASSERT_EQ(read.failure, "");
//   read.movie.frames ...  // as DecodeMovie() describes them
#pragma once

#include "support/TestMovies.h"

#include <string>

namespace testmovies {

struct GStreamerMovie {
    DecodedMovie movie; // the sound as its first channel, at 48 kHz
    // Empty when the pipeline played the file to its end; else what went
    // wrong (GStreamer missing, an error, a timeout).
    std::string failure;
};

// Plays the file's video stream (when `video`) and sound stream (when
// `sound`) through GStreamer; each stream named must be in the file.
GStreamerMovie ReadWithGStreamer(const std::string& path, bool video, bool sound);

} // namespace testmovies
