// Reading movies as other tools write them: start times and trimmed sound
// of Ogg and WebM, sideways phone movies, files cut short, and times that a
// damaged byte sends a day or more away.
#include "platform/media/codec/LibavPtr.h"
#include "platform/media/codec/Rounding.h"
#include "platform/media/source/EditableMovie.h"
#include "platform/media/source/MediaIndex.h"
#include "platform/media/source/Movie.h"
#include "support/TestMovies.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>

using namespace media;
using namespace testmovies;

namespace {

// The frame number of the picture each listed position shows.
std::vector<int> FramesAt(Movie& movie, const std::vector<double>& seconds)
{
    std::vector<int> frames;
    for (double t : seconds) {
        movie.SetPosition(t);
        const auto picture = movie.Picture();
        frames.push_back(picture ? FrameNumberOf(*picture) : -1);
    }
    return frames;
}

// Ogg starts its Vorbis sound with a packet before time 0 that decodes to
// nothing; the movie starts with its first picture, so frame n shows from
// exactly n / fps on.
TEST(MoviesFromOtherTools, OggTheoraShowsEachFrameFromItsOwnTime)
{
    TempFolder folder;
    MovieSpec spec = H264Aac(2.0);
    spec.container = "ogg";
    spec.videoEncoder = "libtheora";
    spec.audioEncoder = "libvorbis";
    const std::string path = folder.File("theora.ogv");
    ASSERT_TRUE(MakeMovie(path, spec));
    auto movie = OpenAsMovie(path);
    ASSERT_TRUE(movie);
    EXPECT_NEAR(movie->Duration(), 2.0, 1e-6);
    EXPECT_EQ(FramesAt(*movie, {0.0, 0.04, 0.4, 1.0, 1.96}), (std::vector<int>{0, 1, 10, 25, 49}));
}

// Opus in WebM pads its last packet to a whole frame and marks the padding
// for the decoder to trim: the movie ends where the sound that is heard and
// the last picture end, not where the padding would.
TEST(MoviesFromOtherTools, WebmSoundTrimmedAtItsEndDoesNotLengthenTheMovie)
{
    TempFolder folder;
    const std::string path = folder.File("vp9-opus.webm");
    ASSERT_TRUE(MakeMovie(path, Vp9Opus(1.0)));
    for (IndexReading reading : {IndexReading::Fastest, IndexReading::EveryPacket}) {
        auto index = BuildMediaIndex(path, reading);
        ASSERT_TRUE(index && index->audio.Present());
        // Opus starts a few milliseconds early (its decoder's pre-roll);
        // both streams end at 1 s on WebM's millisecond clock.
        EXPECT_LT(index->origin, 0.0);
        EXPECT_NEAR(index->origin + index->duration, 1.0, 0.0015);
    }
}

// Phones record sideways and say in the display matrix how to turn the
// pictures. As made, a picture's left half shows the frame number's low
// digit and its right half the high one; upright, the low digit is where
// the turn takes the left half.
TEST(MoviesFromOtherTools, SidewaysMoviesStandUpright)
{
    TempFolder folder;
    struct Case {
        int rotation;
        int width, height;    // upright
        double lowX, lowY;    // where the low digit shows, fractions of the size
    };
    const std::vector<Case> cases = {
        {0, 160, 120, 0.25, 0.5},
        {90, 120, 160, 0.5, 0.25},
        {180, 160, 120, 0.75, 0.5},
        {270, 120, 160, 0.5, 0.75},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rotation);
        MovieSpec spec = VideoOnly(1.0);
        spec.firstFrame = 0x35; // low digit 5, high digit 3
        spec.rotation = c.rotation;
        const std::string path = folder.File("turned" + std::to_string(c.rotation) + ".mp4");
        ASSERT_TRUE(MakeMovie(path, spec));
        auto movie = OpenAsMovie(path);
        ASSERT_TRUE(movie);
        EXPECT_EQ(movie->MovieWidth(), c.width);
        EXPECT_EQ(movie->MovieHeight(), c.height);
        // The picture, and the clip list's thumbnail from the editable movie.
        auto editable = OpenEditableMovie(path);
        ASSERT_TRUE(editable);
        for (Movie* m : {static_cast<Movie*>(movie.get()), static_cast<Movie*>(editable.get())}) {
            m->SetPosition(0.0);
            const auto picture = m->Picture();
            ASSERT_TRUE(picture);
            EXPECT_EQ(picture->width, c.width);
            EXPECT_EQ(picture->height, c.height);
            const int lowX = int(c.lowX * c.width), lowY = int(c.lowY * c.height);
            EXPECT_EQ(DigitAt(*picture, lowX, lowY), 5);
            EXPECT_EQ(DigitAt(*picture, c.width - 1 - lowX, c.height - 1 - lowY), 3);
        }
    }
}

// A faststart MP4 cut off in the middle of its last sample: what is whole
// stays, the sample that is cut off is in no stream, and every listed
// picture decodes.
TEST(MoviesFromOtherTools, AMovieCutShortKeepsWhatIsWhole)
{
    TempFolder folder;
    MovieSpec spec = H264Aac(2.0);
    spec.movFlags = "+faststart";
    const std::string whole = folder.File("whole.mp4");
    ASSERT_TRUE(MakeMovie(whole, spec));

    // The container's own tables: where each sample lies.
    InputContextPtr input = OpenMovieFile(whole);
    ASSERT_TRUE(input && avformat_find_stream_info(input.get(), nullptr) >= 0);
    struct Sample {
        int64_t end;
        bool discard;
    };
    std::vector<std::vector<Sample>> samples(input->nb_streams);
    // The cut runs through the last sample of some size.
    int64_t lastStart = 0, lastEnd = 0;
    for (unsigned i = 0; i < input->nb_streams; ++i)
        for (int n = 0; n < avformat_index_get_entries_count(input->streams[i]); ++n) {
            const AVIndexEntry* e = avformat_index_get_entry(input->streams[i], n);
            samples[i].push_back({e->pos + e->size, (e->flags & AVINDEX_DISCARD_FRAME) != 0});
            if (e->pos > lastStart && e->size >= 32) {
                lastStart = e->pos;
                lastEnd = e->pos + e->size;
            }
        }
    const int64_t cutAt = lastStart + (lastEnd - lastStart) / 2;

    const std::string cut = folder.File("cut.mp4");
    std::filesystem::copy_file(whole, cut);
    std::filesystem::resize_file(cut, std::uintmax_t(cutAt));
    for (IndexReading reading : {IndexReading::Fastest, IndexReading::EveryPacket}) {
        auto index = BuildMediaIndex(cut, reading);
        ASSERT_TRUE(index);
        for (const IndexedStream* s : {&index->video, &index->audio}) {
            ASSERT_TRUE(s->Present());
            // Every whole packet, those not shown (pre-roll) among them.
            size_t complete = 0, shown = 0;
            for (const Sample& sample : samples[size_t(s->stream)]) {
                complete += sample.end <= cutAt;
                shown += !sample.discard && sample.end <= cutAt;
            }
            EXPECT_EQ(s->packets.size(), complete) << "stream " << s->stream;
            EXPECT_EQ(s->byPts.size(), shown) << "stream " << s->stream;
        }
    }
    auto movie = OpenAsMovie(cut);
    ASSERT_TRUE(movie);
    const int frames = int(std::lround(movie->Duration() * spec.fps));
    EXPECT_GT(frames, 25);
    EXPECT_EQ(FramesAt(*movie, {0.0, (frames - 1) / 25.0}), (std::vector<int>{0, frames - 1}));
}

// The 64-bit decode time of a fragment with its top byte set: that
// fragment's pictures would lie 5.6 x 10^12 s away. Whichever fragment it
// is, the movie keeps the length its packets span and shows the right
// frames around the damage.
TEST(MoviesFromOtherTools, AFragmentTimeADayAwayIsNotBelieved)
{
    TempFolder folder;
    const MovieSpec spec = Fragmented(2.0);
    ASSERT_TRUE(MakeMovie(folder.File("fragmented.mp4"), spec));
    const std::string bytes = ReadFile(folder.File("fragmented.mp4"));
    // The decode times of the video track (track 1).
    const std::vector<size_t> times = FragmentTimeTopBytes(bytes, 1);
    ASSERT_GE(times.size(), 4u);

    for (const size_t damaged : {times.front(), times[times.size() / 2], times.back()}) {
        SCOPED_TRACE(damaged);
        std::string copy = bytes;
        copy[damaged] = 1;
        const std::string path = folder.File("damaged.mp4");
        ASSERT_TRUE(WriteFile(path, copy));
        auto index = BuildMediaIndex(path);
        ASSERT_TRUE(index && index->video.Present());
        // The damaged fragment is left out; libavformat discards the start
        // of the one after it, whose times run back.
        EXPECT_NEAR(index->duration, 2.0, 0.05);
        EXPECT_LT(index->video.packets.size(), 50u);
        EXPECT_GT(index->video.packets.size(), 20u);
        auto movie = OpenAsMovie(path);
        ASSERT_TRUE(movie);
        EXPECT_EQ(movie->TimeDuration(), CeilToInt64(movie->Duration() * double(movie->TimeScale()) - 1e-6));
        // Each listed picture shows the frame made for its time.
        for (uint32_t n : index->video.byPts) {
            const double t = index->Seconds(index->video, index->video.packets[n].pts);
            movie->SetPosition(t);
            const auto picture = movie->Picture();
            ASSERT_TRUE(picture) << t;
            EXPECT_EQ(FrameNumberOf(*picture), int(std::lround(t * spec.fps))) << t;
        }
    }
}

TEST(MoviesFromOtherTools, DoublesBecomeIntegersWithoutOverflow)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max(), kMin = std::numeric_limits<int64_t>::min();
    struct Case {
        double value;
        int64_t rounded, ceiling;
        int roundedInt;
    };
    const std::vector<Case> cases = {
        {0.0, 0, 0, 0},
        {2.5, 3, 3, 3},
        {-2.5, -3, -2, -3},
        {1e-9, 0, 1, 0},
        {5.6e12 * 12800, int64_t(5.6e12 * 12800), int64_t(5.6e12 * 12800), std::numeric_limits<int>::max()},
        {9.3e18, kMax, kMax, std::numeric_limits<int>::max()},
        {-9.3e18, kMin, kMin, std::numeric_limits<int>::min()},
        {-9223372036854775808.0, kMin, kMin, std::numeric_limits<int>::min()},
        {inf, kMax, kMax, std::numeric_limits<int>::max()},
        {-inf, kMin, kMin, std::numeric_limits<int>::min()},
        {nan, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(RoundToInt64(c.value), c.rounded);
        EXPECT_EQ(CeilToInt64(c.value), c.ceiling);
        EXPECT_EQ(RoundToInt(c.value), c.roundedInt);
    }
    // Counts written as unsigned, and sums of times that saturated.
    constexpr uint64_t kTop = std::numeric_limits<uint64_t>::max();
    for (const auto& [value, floor] : std::vector<std::pair<double, uint64_t>>{
             {2.9, 2}, {-1.5, 0}, {nan, 0}, {inf, kTop}, {1.9e19, kTop}, {1.8e19, uint64_t(1.8e19)}}) {
        EXPECT_EQ(FloorToUint64(value), floor) << value;
    }
    EXPECT_EQ(AddSaturated(kMax, 1), kMax);
    EXPECT_EQ(AddSaturated(kMin, -1), kMin);
    EXPECT_EQ(AddSaturated(kMax, kMin), -1);
    EXPECT_EQ(SubtractSaturated(kMax, -1), kMax);
    EXPECT_EQ(SubtractSaturated(kMin, 1), kMin);
    EXPECT_EQ(SubtractSaturated(-5, 7), -12);
}

} // namespace
