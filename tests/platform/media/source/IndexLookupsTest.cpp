// The index's lookups, made once per source and searched by binary search,
// give the answers of the scans over every packet that they replace, for
// movies of every shape: B-frames, a millisecond clock, a late first
// picture, sound alone, open groups, sound the edit list hides.
#include "platform/media/source/EditableMovie.h"
#include "platform/media/source/MediaIndex.h"
#include "platform/media/source/Movie.h"
#include "support/TestMovies.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace media;
using namespace testmovies;

namespace {

struct Shape {
    const char* name;
    MovieSpec spec;
    const char* file;
};

std::vector<Shape> Shapes()
{
    MovieSpec bFrames = H264Aac(2.4);
    bFrames.bFrames = true;
    MovieSpec milliseconds = H264Aac(2.0);
    milliseconds.container = "matroska";
    milliseconds.bFrames = true;
    milliseconds.fps = 30;
    MovieSpec late = H264Aac(2.0);
    late.firstFrame = 7;
    late.editPacket = [](AVPacket& packet, bool video) {
        // The picture starts a third of a second after the sound.
        if (video) {
            packet.pts += 8;
            packet.dts += 8;
        }
        return true;
    };
    return {{"H.264 and AAC", H264Aac(2.0), "a.mp4"},
            {"B-frames", bFrames, "b.mp4"},
            {"Matroska, 30 fps on milliseconds", milliseconds, "c.mkv"},
            {"picture after the sound", late, "d.mp4"},
            {"AVI, MPEG-4 and MP3", Mpeg4Mp3(2.0), "e.avi"},
            {"sound alone", AudioOnly(1.5), "f.m4a"},
            {"WebM, VP9 and Opus", Vp9Opus(1.5), "g.webm"}};
}

// Times to ask about: around every packet's start and end, and between.
std::vector<double> Probes(const MediaIndex& index)
{
    std::vector<double> times = {-1, 0, index.duration, index.duration + 1};
    for (const IndexedStream* s : {&index.video, &index.audio})
        for (const IndexedPacket& p : s->packets)
            for (const int64_t ts : {p.pts, p.pts + p.duration}) {
                const double t = index.Seconds(*s, ts);
                for (const double d : {-1e-6, -1e-9, 0.0, 1e-9, 1e-6, 0.004})
                    times.push_back(t + d);
            }
    return times;
}

TEST(IndexLookups, AnswerAsTheScansOverEveryPacket)
{
    TempFolder folder;
    for (const Shape& shape : Shapes()) {
        SCOPED_TRACE(shape.name);
        const std::string path = folder.File(shape.file);
        ASSERT_TRUE(MakeMovie(path, shape.spec));
        const auto index = BuildMediaIndex(path);
        ASSERT_TRUE(index);
        for (const IndexedStream* s : {&index->video, &index->audio}) {
            const auto& packets = s->packets;
            // The key frames in presentation order; the smallest time from
            // each packet on; where shown sound ends.
            std::vector<uint32_t> keys;
            double shownEnd = 0;
            for (uint32_t n : s->byPts) {
                if (packets[n].key)
                    keys.push_back(n);
                shownEnd = std::max(shownEnd, index->Seconds(*s, packets[n].pts + packets[n].duration));
            }
            EXPECT_EQ(s->keysByPts, keys);
            EXPECT_EQ(s->shownEnd, shownEnd);
            ASSERT_EQ(s->laterMinPts.size(), packets.size() + 1);
            for (size_t n = 0; n <= packets.size(); ++n) {
                int64_t least = INT64_MAX;
                for (size_t m = n; m < packets.size(); ++m)
                    least = std::min(least, packets[m].pts);
                ASSERT_EQ(s->laterMinPts[n], least) << n;
            }
            for (const double t : Probes(*index)) {
                // The first shown at or after t.
                size_t shown = 0;
                while (shown < s->byPts.size() && index->Seconds(*s, packets[s->byPts[shown]].pts) < t)
                    ++shown;
                ASSERT_EQ(index->ShownFrom(*s, t), shown) << t;
                // The first in decode order that ends after t.
                size_t ending = 0;
                while (ending < packets.size() &&
                       !(index->Seconds(*s, packets[ending].pts) + packets[ending].duration * av_q2d(s->timeBase) > t))
                    ++ending;
                ASSERT_EQ(index->FirstEndingAfter(*s, t), ending) << t;
                // Whether a shown packet that starts before t ends after t
                // plus a little: the latest end among those before t.
                bool across = false;
                for (const IndexedPacket& p : packets) {
                    const double start = index->Seconds(*s, p.pts);
                    across |= !p.discard && start < t && start + p.duration * av_q2d(s->timeBase) > t + 1e-6;
                }
                ASSERT_EQ(shown > 0 && s->shownEndsUpTo[shown - 1] > t + 1e-6, across) << t;
            }
        }

        // Key frames by movie time, of the movie and of an edit of it.
        const auto movie = OpenEditableMovie(path);
        ASSERT_TRUE(movie);
        const IndexedStream& video = index->video;
        for (int64_t time = -1; time <= movie->TimeDuration() + 1; time += std::max<int64_t>(1, movie->TimeScale() / 50)) {
            int64_t asked = time, length = -7;
            const bool answered = movie->NextKeyFrame(asked, length);
            ASSERT_EQ(answered, movie->HasVideo());
            if (!answered)
                continue;
            int64_t found = -1, foundLength = -7;
            for (uint32_t n : video.byPts) {
                if (video.packets[n].key && index->Units(video, video.packets[n].pts) >= time) {
                    found = index->Units(video, video.packets[n].pts);
                    foundLength = index->Units(video, video.packets[n].pts + video.packets[n].duration) - found;
                    break;
                }
            }
            ASSERT_EQ(asked, found) << time;
            if (found >= 0) {
                ASSERT_EQ(length, foundLength) << time;
            }
        }
        auto edit = CreateMovie(folder.File(std::string("edit-") + shape.file));
        ASSERT_TRUE(edit);
        edit->AppendMovieSegment(*movie, movie->Duration() / 2, movie->Duration() / 2);
        edit->AppendMovieSegment(*movie, 0.3, 0.9);
        std::vector<double> keyTimes;
        double offset = 0;
        for (const MovieSegment& s : edit->Segments()) {
            for (uint32_t n : video.byPts) {
                const double t = index->Seconds(video, video.packets[n].pts);
                if (video.packets[n].key && t >= s.start - 1e-9 && t < s.start + s.length - 1e-9)
                    keyTimes.push_back(offset + std::max(0.0, t - s.start));
            }
            offset += s.length;
        }
        EXPECT_EQ(edit->KeyFrameTimes(), keyTimes);
    }
}

} // namespace
