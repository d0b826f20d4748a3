// Where a track of an MP4/QuickTime file stops being shown.
#include "platform/media/codec/EditListEnds.h"
#include "platform/media/codec/LibavPtr.h"
#include "platform/media/source/MediaIndex.h"
#include "support/TestMovies.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace media;
using namespace testmovies;

namespace {

// The edit list's end, set after the muxer wrote the file, is where
// FFmpeg's reading of the track stops.
TEST(EditListEnds, SetWhereATrackStopsBeingShown)
{
    TempFolder folder;
    MovieSpec spec = VideoOnly(2.0);
    spec.bFrames = true; // the muxer writes an edit list for the B-frames' delay
    const std::string path = folder.File("a.mp4");
    ASSERT_TRUE(MakeMovie(path, spec));
    const auto size = std::filesystem::file_size(path);
    ASSERT_TRUE(SetEditListEnds(path, {{1, 1.1}}));
    EXPECT_EQ(std::filesystem::file_size(path), size);
    const DecodedMovie movie = DecodeMovie(path);
    EXPECT_EQ(movie.errors, 0);
    ASSERT_EQ(movie.frames.size(), 28u); // frames 0 .. 27 start before 1.1 s
    EXPECT_EQ(movie.frames.back(), 27);

    InputContextPtr input = OpenMovieFile(path);
    ASSERT_TRUE(input && avformat_find_stream_info(input.get(), nullptr) >= 0);
    EXPECT_NEAR(input->duration / double(AV_TIME_BASE), 1.1, 1e-3);

    // A track the file does not have, and a file that is no such movie.
    EXPECT_FALSE(SetEditListEnds(path, {{7, 1.0}}));
    ASSERT_TRUE(WriteFile(folder.File("text.mp4"), "not a movie at all"));
    EXPECT_FALSE(SetEditListEnds(folder.File("text.mp4"), {{1, 1.0}}));
}

} // namespace
