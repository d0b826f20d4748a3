// A movie opened in two steps: what its header tells at once, and the movie
// read whole on the load's thread, which must be the movie opened the
// usual way; a load that goes away stops its reading.
#include "platform/media/source/EditableMovie.h"
#include "platform/media/source/MovieLoad.h"
#include "support/TestMovies.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace media;
using namespace testmovies;

namespace {

TEST(MovieLoad, TheHeaderAtOnceThenTheMovieReadWhole)
{
    TempFolder folder;
    MovieSpec mkv = H264Aac(2.0);
    mkv.container = "matroska";
    mkv.bFrames = true;
    // Four containers (MP4, Matroska with B-frames, AVI and sound-only M4A) are each checked
    // against the same file opened whole.
    const struct {
        const char* file;
        MovieSpec spec;
    } movies[] = {{"a.mp4", H264Aac(2.0)}, {"b.mkv", mkv}, {"c.avi", Mpeg4Mp3(2.0)}, {"d.m4a", AudioOnly(1.5)}};
    for (const auto& m : movies) {
        SCOPED_TRACE(m.file);
        const std::string path = folder.File(m.file);
        ASSERT_TRUE(MakeMovie(path, m.spec));
        // The movie opened the usual way is the reference that every answer of the load is
        // compared with.
        const auto whole = OpenEditableMovie(path);
        ASSERT_TRUE(whole);

        std::atomic<bool> release{false};
        // The callback spins until release is set, so the load cannot be done while the header's
        // answers are checked below; it ignores the stop flag it is given.
        auto load = MovieLoad::Start(path, [&](const std::atomic<bool>&) {
            while (!release.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
        ASSERT_TRUE(load);
        const auto& opened = *load->Opened();
        EXPECT_FALSE(opened.Indexed());
        EXPECT_FALSE(load->Done());
        EXPECT_EQ(opened.Path(), path);
        EXPECT_EQ(opened.HasVideo(), whole->HasVideo());
        EXPECT_EQ(opened.HasAudio(), whole->HasAudio());
        EXPECT_EQ(opened.MovieWidth(), whole->MovieWidth());
        EXPECT_EQ(opened.MovieHeight(), whole->MovieHeight());
        EXPECT_EQ(opened.FrameRate(), whole->FrameRate());
        EXPECT_EQ(opened.TimeScale(), whole->TimeScale());
        // Before reading, the header's duration is only an estimate, so a tenth of a second is
        // allowed; after reading it must match exactly.
        EXPECT_NEAR(opened.Duration(), whole->Duration(), 0.1);
        // What only the packets tell is not made up.
        int64_t time = 0, length = 0;
        // Before indexing there are no packets, so there is no key frame, no list of key frame
        // times and no data size.
        EXPECT_FALSE(opened.NextKeyFrame(time, length));
        EXPECT_TRUE(opened.KeyFrameTimes().empty());
        EXPECT_EQ(opened.DataSize(0, opened.TimeDuration()), 0);

        // Setting release lets the callback return and the reading finish; Take waits for that,
        // since Done is true right after it.
        release = true;
        const auto read = load->Take();
        EXPECT_TRUE(load->Done());
        ASSERT_TRUE(read);
        EXPECT_TRUE(read->Indexed());
        EXPECT_EQ(read->Duration(), whole->Duration());
        EXPECT_EQ(read->KeyFrameTimes(), whole->KeyFrameTimes());
        EXPECT_EQ(read->DataSize(0, read->TimeDuration()), whole->DataSize(0, whole->TimeDuration()));
    }
}

TEST(MovieLoad, ALoadThatGoesAwayStopsItsReadingAndAFileThatIsNoMovieHasNone)
{
    TempFolder folder;
    MovieSpec spec = H264Aac(2.0);
    spec.container = "matroska";
    const std::string path = folder.File("a.mkv");
    ASSERT_TRUE(MakeMovie(path, spec));
    std::atomic<bool> asked{false};
    {
        // This callback waits on the stop flag, so it returns only once the load is destroyed at
        // the end of the block; asked records that it did.
        auto load = MovieLoad::Start(path, [&](const std::atomic<bool>& stop) {
            while (!stop.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            asked = true;
        });
        ASSERT_TRUE(load);
    }
    EXPECT_TRUE(asked);

    ASSERT_TRUE(WriteFile(folder.File("text.mkv"), "not a movie at all"));
    // Text named like a movie and a folder both give no load.
    EXPECT_FALSE(MovieLoad::Start(folder.File("text.mkv")));
    EXPECT_FALSE(MovieLoad::Start(folder.Path()));
}

} // namespace
