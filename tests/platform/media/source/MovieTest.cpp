#include "platform/media/source/EditableMovie.h"
#include "platform/media/source/MediaIndex.h"
#include "platform/media/source/Movie.h"
#include "support/TestMovies.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace media;
using namespace testmovies;

namespace {

struct Kind {
    const char* name;
    MovieSpec spec;
    const char* file;
};

std::vector<Kind> Kinds()
{
    return {{"h264-aac-mp4", H264Aac(2.0), "a.mp4"},
            {"mpeg4-mp3-avi", Mpeg4Mp3(3.0), "b.avi"},
            {"video-only", VideoOnly(1.2), "c.mp4"},
            {"audio-only", AudioOnly(1.5), "d.m4a"}};
}

TEST(Movie, OpensEachKindWithItsDurationSizeAndStreams)
{
    TempFolder folder;
    for (const Kind& kind : Kinds()) {
        SCOPED_TRACE(kind.name);
        const std::string path = folder.File(kind.file);
        ASSERT_TRUE(MakeMovie(path, kind.spec));
        auto movie = OpenAsMovie(path);
        ASSERT_TRUE(movie);
        const bool video = !kind.spec.videoEncoder.empty();
        const bool audio = !kind.spec.audioEncoder.empty();
        EXPECT_NEAR(movie->Duration(), kind.spec.seconds, video ? 1.0 / kind.spec.fps + 0.03 : 0.05);
        EXPECT_EQ(movie->HasVideo(), video);
        EXPECT_EQ(movie->HasAudio(), audio);
        EXPECT_EQ(movie->MovieWidth(), video ? 160 : 0);
        EXPECT_EQ(movie->MovieHeight(), video ? 120 : 0);
        EXPECT_NEAR(double(movie->TimeDuration()) / double(movie->TimeScale()), movie->Duration(), 1.0 / movie->TimeScale());
        // Every byte of media lies somewhere in the whole span, and the
        // halves add up to it.
        const int64_t whole = movie->DataSize(0, movie->TimeDuration());
        const int64_t half = movie->TimeDuration() / 2;
        EXPECT_GT(whole, 0);
        EXPECT_LT(whole, int64_t(std::filesystem::file_size(path)));
        EXPECT_EQ(movie->DataSize(0, half) + movie->DataSize(half, movie->TimeDuration() - half), whole);
        EXPECT_EQ(movie->DataSize(0, 0), 0);

        auto editable = OpenEditableMovie(path);
        ASSERT_TRUE(editable);
        EXPECT_DOUBLE_EQ(editable->Duration(), movie->Duration());
    }
}

TEST(Movie, RejectsWhatIsNotAMovie)
{
    TempFolder folder;
    std::filesystem::create_directory(folder.File("folder.mp4"));
    ASSERT_TRUE(WriteFile(folder.File("notes.txt"), "Clip one\t00:00:01:00\nClip two\t00:00:02:00\n"));
    ASSERT_TRUE(WriteFile(folder.File("empty.mp4"), ""));
    std::string noise;
    for (int i = 0; i < 50000; ++i)
        noise.push_back(char((i * 2654435761u) >> 13));
    ASSERT_TRUE(WriteFile(folder.File("noise.mov"), noise));
    ASSERT_TRUE(MakeDamagedFile(folder.File("damaged.mp4")));
    // A file libavformat reads, but with neither picture nor sound.
    ASSERT_TRUE(WriteFile(folder.File("subtitles.srt"), "1\n00:00:01,000 --> 00:00:02,000\nHello\n\n"));
    // A whole movie cut off after its first kilobytes (index at the end).
    ASSERT_TRUE(MakeMovie(folder.File("whole.mp4"), H264Aac(1.0)));
    std::filesystem::copy_file(folder.File("whole.mp4"), folder.File("cut.mp4"));
    std::filesystem::resize_file(folder.File("cut.mp4"), 3000);

    for (const char* name : {"folder.mp4", "notes.txt", "empty.mp4", "noise.mov", "damaged.mp4", "cut.mp4", "missing.mp4",
                             "subtitles.srt"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(OpenAsMovie(folder.File(name)));
        EXPECT_FALSE(OpenEditableMovie(folder.File(name)));
    }
}

TEST(Movie, PictureIsTheExactFrameAtThePosition)
{
    TempFolder folder;
    MovieSpec reordered = H264Aac(2.0);
    reordered.bFrames = true;
    // AVI keeps no presentation times: with B-frames each reference frame
    // is shown one frame late, after the B-frames that precede it, and the
    // B-frames after a key frame belong to the group before (open groups).
    MovieSpec aviReordered = Mpeg4Mp3(3.0);
    aviReordered.bFrames = true;
    struct LeadKind {
        const char* name;
        MovieSpec spec;
        int lead; // frames the pictures start after the sound
    };
    const std::vector<LeadKind> kinds = {{"h264", H264Aac(2.0), 0},
                                     {"h264-bframes", reordered, 0},
                                     {"mpeg4-avi", Mpeg4Mp3(3.0), 0},
                                     {"mpeg4-bframes-avi", aviReordered, 1}};
    for (const auto& [name, spec, lead] : kinds) {
        SCOPED_TRACE(name);
        const std::string path = folder.File(std::string(name) + "." + (spec.container == "avi" ? "avi" : "mp4"));
        ASSERT_TRUE(MakeMovie(path, spec));
        auto movie = OpenAsMovie(path);
        ASSERT_TRUE(movie);
        // Between key frames, forwards, backwards, just before a key frame,
        // the first and the last frame.
        for (int frame : {17, 5, 13, 14, 0, 10, 11, 29, spec.fps * int(spec.seconds) - 1}) {
            SCOPED_TRACE(frame);
            movie->SetPosition((frame + lead + 0.5) / spec.fps);
            auto picture = movie->Picture();
            ASSERT_TRUE(picture);
            EXPECT_EQ(picture->width, 160);
            EXPECT_EQ(picture->height, 120);
            EXPECT_EQ(FrameNumberOf(*picture), frame);
        }
    }
    auto audio = folder.File("sound.m4a");
    ASSERT_TRUE(MakeMovie(audio, AudioOnly(1.0)));
    EXPECT_FALSE(OpenAsMovie(audio)->Picture());
}

// A position between two frame starts shows the earlier frame: that
// frame's start is the time of what is on the screen.
TEST(Movie, FrameStartIsTheStartOfTheFrameShown)
{
    TempFolder folder;
    // Matroska counts milliseconds: frame 32 at 30 fps says 1.067 s and is
    // shown from 32/30 s on.
    MovieSpec mkv = VideoOnly(2.0);
    mkv.container = "matroska";
    mkv.fps = 30;
    // Sound goes on after the last picture (1.6 s).
    MovieSpec shortPicture = H264Aac(2.0);
    shortPicture.editPacket = [](AVPacket& packet, bool video) { return !video || packet.pts < 40; };
    ASSERT_TRUE(MakeMovie(folder.File("a.mp4"), H264Aac(2.0)));
    ASSERT_TRUE(MakeMovie(folder.File("m.mkv"), mkv));
    ASSERT_TRUE(MakeMovie(folder.File("p.mp4"), shortPicture));
    ASSERT_TRUE(MakeMovie(folder.File("s.m4a"), AudioOnly(1.0)));
    const struct {
        const char* file;
        double at, start;
    } cases[] = {
        {"a.mp4", 0, 0},          {"a.mp4", 0.1, 0.08},        {"a.mp4", 0.119, 0.08},
        {"a.mp4", 0.12, 0.12},    {"a.mp4", 1.99, 1.96},       {"m.mkv", 32.0 / 30, 1.067},
        {"m.mkv", 1.08, 1.067},   {"p.mp4", 1.59, 1.56},       {"p.mp4", 1.8, 1.8},
        {"s.m4a", 0.33, 0.33},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " at " + std::to_string(c.at));
        auto movie = OpenAsMovie(folder.File(c.file));
        ASSERT_TRUE(movie);
        EXPECT_NEAR(movie->FrameStartAt(c.at), c.start, 1e-9);
    }

    // An edited movie: 0.52-0.92 s, then 0.2-0.6 s of a.mp4. A frame that
    // starts before its segment is shown from the segment's start.
    auto a = OpenAsMovie(folder.File("a.mp4"));
    auto edited = CreateMovie(folder.File("edit.mov"));
    ASSERT_TRUE(edited->AppendMovieSegment(*a, 0.52, 0.4));
    ASSERT_TRUE(edited->AppendMovieSegment(*a, 0.2, 0.4));
    EXPECT_NEAR(edited->FrameStartAt(0.01), 0, 1e-9);
    EXPECT_NEAR(edited->FrameStartAt(0.45), 0.44, 1e-9);
    EXPECT_NEAR(edited->FrameStartAt(0.41), 0.4, 1e-9);
    EXPECT_NEAR(edited->FrameStartAt(0.55), 0.52, 1e-9);
}

TEST(Movie, DisplaySizeHonoursThePixelShape)
{
    TempFolder folder;
    MovieSpec wide = VideoOnly(0.5);
    wide.aspectNum = 2;
    wide.aspectDen = 1;
    ASSERT_TRUE(MakeMovie(folder.File("wide.mp4"), wide));
    auto movie = OpenAsMovie(folder.File("wide.mp4"));
    ASSERT_TRUE(movie);
    EXPECT_EQ(movie->MovieWidth(), 320);
    EXPECT_EQ(movie->MovieHeight(), 120);
    movie->SetPosition(0.3);
    auto picture = movie->Picture();
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, 320);
    EXPECT_EQ(picture->height, 120);
    EXPECT_EQ(FrameNumberOf(*picture), 7);
}

TEST(Movie, PositionStaysWithinTheMovie)
{
    TempFolder folder;
    ASSERT_TRUE(MakeMovie(folder.File("a.mp4"), H264Aac(1.0)));
    auto movie = OpenAsMovie(folder.File("a.mp4"));
    ASSERT_TRUE(movie);
    movie->SetPosition(-3);
    EXPECT_EQ(movie->Position(), 0);
    movie->SetPosition(99);
    EXPECT_EQ(movie->Position(), movie->Duration());
    movie->SetPosition(0.5);
    EXPECT_EQ(movie->Position(), 0.5);
}

TEST(Movie, NextKeyFrameAnswersInTimeScaleUnits)
{
    TempFolder folder;
    const std::vector<std::pair<const char*, MovieSpec>> specs = {{"mp4", H264Aac(2.0)}, {"avi", Mpeg4Mp3(3.0)}};
    for (const auto& [name, spec] : specs) {
        SCOPED_TRACE(name);
        const std::string path = folder.File(std::string("k.") + name);
        ASSERT_TRUE(MakeMovie(path, spec));
        auto movie = OpenAsMovie(path);
        ASSERT_TRUE(movie);
        const int64_t scale = movie->TimeScale();
        const int64_t frame = scale / spec.fps;
        ASSERT_EQ(frame * spec.fps, scale) << "a frame lasts a whole number of units";
        const int frames = int(spec.seconds * spec.fps);

        struct Case {
            int64_t from;
            int64_t time;
        };
        const int64_t gop = spec.gop * frame;
        const int64_t lastKey = ((frames - 1) / spec.gop) * gop;
        const std::vector<Case> cases = {
            {0, 0}, {1, gop}, {gop, gop}, {gop + 1, 2 * gop}, {lastKey, lastKey}, {lastKey + 1, -1}, {1 << 30, -1}};
        for (const Case& c : cases) {
            SCOPED_TRACE(c.from);
            int64_t time = c.from, duration = 0;
            EXPECT_TRUE(movie->NextKeyFrame(time, duration));
            EXPECT_EQ(time, c.time);
            if (c.time >= 0) {
                EXPECT_EQ(duration, frame);
            }
        }
        std::vector<double> expected;
        for (int n = 0; n < frames; n += spec.gop)
            expected.push_back(double(n) / spec.fps);
        const auto keys = movie->KeyFrameTimes();
        ASSERT_EQ(keys.size(), expected.size());
        for (size_t i = 0; i < keys.size(); ++i)
            EXPECT_NEAR(keys[i], expected[i], 1e-6);
    }
    ASSERT_TRUE(MakeMovie(folder.File("s.m4a"), AudioOnly(1.0)));
    auto sound = OpenAsMovie(folder.File("s.m4a"));
    int64_t time = 0, duration = 7;
    EXPECT_FALSE(sound->NextKeyFrame(time, duration));
    EXPECT_EQ(time, 0);
    EXPECT_EQ(duration, 7);
}

// The index listed from an MP4's sample tables holds exactly what reading
// every packet finds, and files whose tables do not tell it all are read.
TEST(MediaIndex, SampleTablesGiveWhatReadingGives)
{
    TempFolder folder;
    MovieSpec reordered = H264Aac(20.0); // long enough to be checked at its two ends only
    reordered.bFrames = true;
    MovieSpec mov = reordered;
    mov.container = "mov";
    MovieSpec mpeg4 = Mpeg4Mp3(12.0);
    mpeg4.container = "mp4";
    mpeg4.bFrames = true;
    MovieSpec front = H264Aac(3.0);
    front.movFlags = "+faststart";
    MovieSpec fragmented = H264Aac(3.0);
    fragmented.movFlags = "frag_keyframe+empty_moov";
    MovieSpec odd = VideoOnly(3.0);
    odd.fps = 24;
    odd.sampleRate = 22050;
    // A B-frame near the end left out (as a cut by another tool leaves it):
    // libavformat guesses the duration reading does not find in the file.
    MovieSpec hole = reordered;
    hole.seconds = 3.0;
    hole.editPacket = [](AVPacket& p, bool video) { return !video || p.pts != 70; };
    // Pictures before time 0, which the MP4's edit list leaves out: the
    // demuxer marks their samples discarded, among the B-frames.
    MovieSpec edited = reordered;
    edited.seconds = 3.0;
    edited.editPacket = [](AVPacket& p, bool video) {
        if (video) {
            p.pts -= 5;
            p.dts -= 5;
        }
        return true;
    };
    struct Case {
        const char* name;
        MovieSpec spec;
        bool fromTables;
    };
    const std::vector<Case> cases = {
        {"h264-aac.mp4", H264Aac(2.0), true},    {"bframes.mp4", reordered, true},
        {"bframes.mov", mov, true},               {"mpeg4-mp3.mp4", mpeg4, true},
        {"faststart.mp4", front, true},           {"video.mp4", odd, true},
        {"sound.m4a", AudioOnly(12.0), true},     {"fragmented.mp4", fragmented, false},
        {"mpeg4-mp3.avi", Mpeg4Mp3(2.0), false}, {"hole.mp4", hole, false},
        {"edited.mp4", edited, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.File(c.name);
        ASSERT_TRUE(MakeMovie(path, c.spec));
        auto listed = BuildMediaIndex(path);
        auto read = BuildMediaIndex(path, IndexReading::EveryPacket);
        ASSERT_TRUE(listed && read);
        EXPECT_EQ(listed->fromSampleTables, c.fromTables);
        EXPECT_FALSE(read->fromSampleTables);
        EXPECT_DOUBLE_EQ(listed->origin, read->origin);
        EXPECT_DOUBLE_EQ(listed->duration, read->duration);
        EXPECT_EQ(listed->timeScale, read->timeScale);
        for (auto member : {&MediaIndex::video, &MediaIndex::audio}) {
            const IndexedStream& a = (*listed).*member;
            const IndexedStream& b = (*read).*member;
            ASSERT_EQ(a.stream, b.stream);
            ASSERT_EQ(a.packets.size(), b.packets.size());
            EXPECT_EQ(a.byPts, b.byPts);
            for (size_t i = 0; i < a.packets.size(); ++i) {
                SCOPED_TRACE(i);
                EXPECT_EQ(a.packets[i].pts, b.packets[i].pts);
                EXPECT_EQ(a.packets[i].dts, b.packets[i].dts);
                EXPECT_EQ(a.packets[i].size, b.packets[i].size);
                EXPECT_EQ(a.packets[i].key, b.packets[i].key);
                EXPECT_EQ(a.packets[i].duration, b.packets[i].duration);
                if (HasFailure())
                    return;
            }
        }
    }

    // Tables that disagree with the packets read: MP3 sound whose first
    // frame has lost its header is re-framed by libavformat's parser.
    {
        const std::string path = folder.File("mpeg4-mp3.mp4");
        auto before = BuildMediaIndex(path);
        ASSERT_TRUE(before && before->audio.Present());
        InputContextPtr input = OpenMovieFile(path);
        ASSERT_TRUE(input && avformat_find_stream_info(input.get(), nullptr) >= 0);
        const AVIndexEntry* first = avformat_index_get_entry(input->streams[before->audio.stream], 0);
        ASSERT_TRUE(first);
        std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(first->pos);
        file.write("\0\0\0\0", 4);
        file.close();
        auto listed = BuildMediaIndex(path);
        auto read = BuildMediaIndex(path, IndexReading::EveryPacket);
        ASSERT_TRUE(listed && read);
        EXPECT_FALSE(listed->fromSampleTables);
        EXPECT_NE(listed->audio.packets.size(), before->audio.packets.size());
        ASSERT_EQ(listed->audio.packets.size(), read->audio.packets.size());
        EXPECT_EQ(listed->video.packets.size(), read->video.packets.size());
        EXPECT_DOUBLE_EQ(listed->duration, read->duration);
    }

    // Tables that promise more than the file holds: what is there is read.
    std::filesystem::copy_file(folder.File("faststart.mp4"), folder.File("cut.mp4"));
    std::filesystem::resize_file(folder.File("cut.mp4"), std::filesystem::file_size(folder.File("cut.mp4")) / 2);
    auto cut = BuildMediaIndex(folder.File("cut.mp4"));
    auto whole = BuildMediaIndex(folder.File("faststart.mp4"));
    ASSERT_TRUE(cut && whole);
    EXPECT_FALSE(cut->fromSampleTables);
    EXPECT_LT(cut->video.packets.size(), whole->video.packets.size());
    EXPECT_GT(cut->video.packets.size(), 0u);
}

TEST(EditableMovie, CreateAppendAndSum)
{
    TempFolder folder;
    ASSERT_TRUE(MakeMovie(folder.File("a.mp4"), H264Aac(2.0)));
    ASSERT_TRUE(MakeMovie(folder.File("b.avi"), Mpeg4Mp3(3.0)));
    auto a = OpenAsMovie(folder.File("a.mp4"));
    auto b = OpenEditableMovie(folder.File("b.avi"));
    ASSERT_TRUE(a && b);

    const std::string target = folder.File("out.mov");
    auto movie = CreateMovie(target);
    ASSERT_TRUE(movie);
    EXPECT_FALSE(std::filesystem::exists(target)) << "the file appears when an export completes";
    EXPECT_EQ(movie->Duration(), 0);
    EXPECT_FALSE(movie->HasVideo());

    EXPECT_TRUE(movie->AppendMovieSegment(*a, 0.52, 1.0));
    EXPECT_TRUE(movie->AppendMovieSegment(*b, 0, b->Duration()));
    EXPECT_TRUE(movie->AppendMovieSegment(*a, 1.52, 5.0)); // clipped at the end of a
    EXPECT_FALSE(movie->AppendMovieSegment(*a, 7.0, 1.0)); // nothing of a there
    ASSERT_EQ(movie->Segments().size(), 3u);
    EXPECT_NEAR(movie->Duration(), 1.0 + b->Duration() + (a->Duration() - 1.52), 1e-9);
    EXPECT_EQ(movie->MovieWidth(), 160);
    EXPECT_EQ(movie->Segments()[1].source->path, folder.File("b.avi"));

    // A span of an edited movie appends the sources' spans, not the edit.
    auto twice = CreateMovie(folder.File("twice.mov"));
    ASSERT_TRUE(twice->AppendMovieSegment(*movie, 0.8, 0.5));
    ASSERT_EQ(twice->Segments().size(), 2u);
    EXPECT_NEAR(twice->Segments()[0].start, 1.32, 1e-9);
    EXPECT_NEAR(twice->Segments()[0].length, 0.2, 1e-9);
    EXPECT_NEAR(twice->Segments()[1].start, 0.0, 1e-9);
    EXPECT_NEAR(twice->Duration(), 0.5, 1e-9);

    // The picture of the edited line comes from the source at that point.
    movie->SetPosition(0.49); // a at 1.01 s: frame 25
    auto picture = movie->Picture();
    ASSERT_TRUE(picture);
    EXPECT_EQ(FrameNumberOf(*picture), 25);
}

// Both ends of an appended span move to the nearest frame start, so that
// spans cut at the same time hold every frame once: 25 frames a second,
// frame n from n / 25 s; sound alone is cut where asked.
TEST(EditableMovie, AppendedSpansEndOnFrameStarts)
{
    TempFolder folder;
    ASSERT_TRUE(MakeMovie(folder.File("a.mp4"), H264Aac(2.0)));
    ASSERT_TRUE(MakeMovie(folder.File("s.m4a"), AudioOnly(2.0)));
    auto a = OpenAsMovie(folder.File("a.mp4"));
    auto s = OpenAsMovie(folder.File("s.m4a"));
    ASSERT_TRUE(a && s);
    struct Case {
        double start, length;
        double snappedStart, snappedLength;
    };
    const Case cases[] = {
        {0.7, 0.6, 0.68, 0.6},                   // 0.7 and 1.3 lie halfway: the earlier frame starts
        {0.71, 0.6, 0.72, 0.6},                  // 0.71 and 1.31 lie nearer the later ones
        {0.5, 0.01, 0.48, 0.04},                 // within one frame: that frame
        {1.95, 1.0, 1.96, a->Duration() - 1.96}, // to the source's end
        {0, 0.019, 0, 0},                        // less than half a frame: nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        auto movie = CreateMovie(folder.File("out.mov"));
        const bool appended = movie->AppendMovieSegment(*a, c.start, c.length);
        EXPECT_EQ(appended, c.snappedLength > 0);
        if (!appended)
            continue;
        EXPECT_NEAR(movie->Segments()[0].start, c.snappedStart, 1e-9);
        EXPECT_NEAR(movie->Segments()[0].length, c.snappedLength, 1e-9);
    }
    auto sound = CreateMovie(folder.File("sound.mov"));
    ASSERT_TRUE(sound->AppendMovieSegment(*s, 0.7, 0.6));
    EXPECT_NEAR(sound->Segments()[0].start, 0.7, 1e-9);
    EXPECT_NEAR(sound->Segments()[0].length, 0.6, 1e-9);
}

TEST(EditableMovie, CreateMovieFailsWhereNoFileCanBeMadeAndKeepsAnExistingFile)
{
    TempFolder folder;
    EXPECT_FALSE(CreateMovie(folder.File("no/such/folder/out.mov")));
    EXPECT_FALSE(CreateMovie(folder.Path()));
    EXPECT_FALSE(CreateMovie(""));

    ASSERT_TRUE(MakeMovie(folder.File("a.mp4"), H264Aac(1.0)));
    const auto size = std::filesystem::file_size(folder.File("a.mp4"));
    ASSERT_TRUE(CreateMovie(folder.File("a.mp4")));
    EXPECT_EQ(std::filesystem::file_size(folder.File("a.mp4")), size);
    EXPECT_TRUE(OpenAsMovie(folder.File("a.mp4")));
}

} // namespace
