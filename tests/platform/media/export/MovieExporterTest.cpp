#include "platform/media/codec/ExportComponent.h"
#include "platform/media/export/MovieExporter.h"
#include "platform/media/source/EditableMovie.h"
#include "support/QuietExporter.h"
#include "support/TestMovies.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <thread>

#include <csignal>
#include <sys/resource.h>

using namespace media;
using namespace testmovies;
namespace fs = std::filesystem;

#include <sys/stat.h>

namespace {

// The sources every export test cuts from, made once.
struct SourceMovies {
    TempFolder folder;
    std::map<std::string, MovieSpec> specs;

    SourceMovies()
    {
        MovieSpec reordered = H264Aac(2.0);
        reordered.bFrames = true;
        reordered.firstFrame = 60;
        MovieSpec avi = Mpeg4Mp3(3.0);
        avi.firstFrame = 100;
        MovieSpec video = VideoOnly(1.2);
        video.firstFrame = 150;
        specs = {{"a.mp4", H264Aac(2.0)}, {"r.mp4", reordered}, {"b.avi", avi}, {"v.mp4", video},
                 {"s.m4a", AudioOnly(1.5)}};
        for (const auto& [name, spec] : specs)
            if (!MakeMovie(folder.File(name), spec))
                ADD_FAILURE() << "cannot make " << name;
    }
    std::string Path(const std::string& name) const { return folder.File(name); }
};

SourceMovies& Shared()
{
    static SourceMovies sources;
    return sources;
}

struct Piece {
    std::string source;
    double start;
    double length; // < 0: to the end
};

std::shared_ptr<EditableMovie> Build(const std::vector<Piece>& pieces, const std::string& target)
{
    auto movie = CreateMovie(target);
    if (!movie)
        return movie;
    for (const Piece& p : pieces) {
        auto source = OpenAsMovie(Shared().Path(p.source));
        if (!source)
            return nullptr;
        movie->AppendMovieSegment(*source, p.start, p.length < 0 ? source->Duration() - p.start : p.length);
    }
    return movie;
}

// A time moved to the nearest frame start of a source of `fps` frames a
// second whose frames start at n / fps; of two equally near, the earlier.
double Snapped(double t, int fps) { return std::ceil(t * fps - 0.5 - 1e-9) / fps; }

// The piece's span with both ends on frame starts, as an export cuts it.
std::pair<double, double> SpanOf(const Piece& p)
{
    const MovieSpec& spec = Shared().specs.at(p.source);
    const double end = p.length < 0 ? spec.seconds : std::min(spec.seconds, p.start + p.length);
    if (spec.videoEncoder.empty())
        return {p.start, end};
    return {Snapped(p.start, spec.fps), end >= spec.seconds ? spec.seconds : Snapped(end, spec.fps)};
}

// Frame numbers an export must show. Encoded, as FFmpeg's fps filter
// rounds: output frame n belongs to the segment that holds its middle and
// shows the segment's last source frame that starts before that middle
// (sources without picture give black, which reads as 0). Copied: each
// segment's frames that start inside it.
std::vector<int> ExpectedFrames(const std::vector<Piece>& pieces, int outFps, bool copied,
                                std::vector<bool>* withSound = nullptr)
{
    std::vector<int> frames;
    double offset = 0;
    for (const Piece& p : pieces) {
        const MovieSpec& spec = Shared().specs.at(p.source);
        const auto [start, end] = SpanOf(p);
        const double length = end - start;
        if (copied) {
            const int first = int(std::lround(start * spec.fps));
            const int last = int(std::lround(end * spec.fps));
            for (int n = first; n < last; ++n)
                frames.push_back(spec.firstFrame + n);
            if (withSound) {
                // The first picture of a segment shares its sound with the join.
                withSound->push_back(false);
                withSound->resize(frames.size(), !spec.audioEncoder.empty());
            }
            offset += length;
            continue;
        }
        const int64_t first = int64_t(std::ceil(offset * outFps - 0.5 - 1e-4));
        const int64_t last = int64_t(std::ceil((offset + length) * outFps - 0.5 - 1e-4));
        const int startFrame = int(std::lround(start * spec.fps));
        for (int64_t n = first; n < last; ++n) {
            const double middle = start + ((double(n) + 0.5) / outFps - offset);
            const int shown = std::max(startFrame, int(std::ceil(middle * spec.fps - 1e-6)) - 1);
            frames.push_back(spec.videoEncoder.empty() ? 0 : spec.firstFrame + shown);
        }
        if (withSound && frames.size() > withSound->size()) {
            withSound->push_back(false);
            withSound->resize(frames.size(), !spec.audioEncoder.empty() && !spec.videoEncoder.empty());
        }
        offset += length;
    }
    return frames;
}

double Total(const std::vector<Piece>& pieces)
{
    double total = 0;
    for (const Piece& p : pieces) {
        const auto [start, end] = SpanOf(p);
        total += end - start;
    }
    return total;
}

const ExportComponent& Component(const std::string& name)
{
    const ExportComponent* c = FindExportComponentByName(name);
    if (!c)
        throw std::runtime_error("no component " + name);
    return *c;
}

TEST(MovieExporter, WritesTheEditListFrameExactlyCopyingWhereTheCutsAllow)
{
    struct Case {
        const char* format;
        std::vector<Piece> pieces;
        StreamAction video, audio;
        int outFps;
        double priming = 0; // sound encoder's lead-in that the container cannot mark as skipped
        bool loudnessKept = true; // false where the sound is coded too coarsely to measure its steps
    };
    const auto C = StreamAction::Copy, E = StreamAction::Encode, N = StreamAction::None;
    const auto S = StreamAction::Smart, CE = StreamAction::CopyEdit;
    // Cuts move to the nearest frame start: at 25 frames a second 0.5 is
    // as near 0.48 as 0.52 and goes to the earlier, 0.48 (frame 12).
    const std::vector<Case> cases = {
        {"MPEG-4", {{"a.mp4", 0, -1}}, C, C, 25},
        {"MPEG-4", {{"a.mp4", 0.5, 1.0}}, C, CE, 25},                      // frame 12 is a key frame
        {"MPEG-4", {{"a.mp4", 0.7, 0.8}}, S, CE, 25},                      // starts between key frames
        {"MPEG-4", {{"r.mp4", 0.9, 0.6}}, S, CE, 25},                      // B-frames, between key frames
        {"QuickTime Movie", {{"a.mp4", 0.96, 0.5}, {"a.mp4", 0, 0.5}}, C, CE, 25},
        {"QuickTime Movie", {{"a.mp4", 0.3, 0.5}, {"b.avi", 1.25, 1.0}}, E, E, 25}, // mixed sources
        {"AVI", {{"b.avi", 1.2, 1.0}}, C, C, 10},
        {"AVI", {{"a.mp4", 0.7, 0.6}}, E, E, 25},
        {"AVI", {{"s.m4a", 0.2, 1.0}}, N, E, 25, 1152 / 44100.0}, // sound only, MP3
        {"MPEG-4", {{"v.mp4", 0.2, 0.6}, {"s.m4a", 0.5, 0.5}, {"a.mp4", 1.0, 0.4}}, E, E, 25},
        {"Wave", {{"a.mp4", 0.5, 1.0}}, N, E, 25},
        {"Windows Media", {{"a.mp4", 0.1, 1.0}}, E, E, 25, 2048 / 44100.0},
        {"iPod", {{"a.mp4", 0, 1.0}}, E, CE, 25}, // the source's H.264 is not Baseline
        {"Hinted Movie", {{"a.mp4", 0.48, 1.0}}, C, CE, 25},
        {"DivX", {{"a.mp4", 0.2, 0.8}}, E, E, 25},
        {"iPhone (Cellular)", {{"a.mp4", 0.2, 1.0}}, E, E, 15, 0, false}, // 15 frames a second, 32 kbit/s sound
        {"AU", {{"b.avi", 0.5, 1.0}}, N, E, 10},
    };
    TempFolder out;
    int number = 0;
    for (const Case& c : cases) {
        const std::string trace = std::string(c.format) + " #" + std::to_string(number);
        SCOPED_TRACE(trace);
        const ExportComponent& component = Component(c.format);
        const std::string target = out.File("out" + std::to_string(number++) + "." + component.extension);
        auto movie = Build(c.pieces, target);
        ASSERT_TRUE(movie);
        QuietExporter exporter;
        ASSERT_TRUE(exporter.OpenExporter(component.subType, component.manufacturer));
        ASSERT_TRUE(exporter.ExportToFile(*movie, target)) << "error " << exporter.LastError();
        EXPECT_EQ(exporter.LastError(), 0);
        EXPECT_EQ(exporter.LastVideo(), c.video);
        EXPECT_EQ(exporter.LastAudio(), c.audio);

        const DecodedMovie result = DecodeMovie(target);
        ASSERT_TRUE(result.opened);
        EXPECT_EQ(result.errors, 0);
        const double total = Total(c.pieces);
        const double frame = 1.0 / c.outFps;
        if (c.video != N) {
            std::vector<bool> withSound;
            const bool copied = c.video == C || c.video == S;
            EXPECT_EQ(result.frames, ExpectedFrames(c.pieces, c.outFps, copied, &withSound));
            // In sync: the sound under each picture is that of the frame or
            // of its neighbours (less than one frame apart).
            const std::string late = c.audio != N && c.loudnessKept ? SoundOutOfStep(result, withSound, frame) : "";
            EXPECT_EQ(late, "");
            EXPECT_NEAR(result.videoDuration, total, frame + 1e-3);
        } else {
            EXPECT_TRUE(result.videoCodec.empty());
        }
        if (c.audio != N) {
            EXPECT_NEAR(result.audioDuration, total, frame + c.priming + 1e-3);
        }
        auto written = OpenAsMovie(target);
        ASSERT_TRUE(written);
        EXPECT_NEAR(written->Duration(), total, frame + c.priming + 1e-3);
    }
    // Nothing but the outputs is left in the folder.
    int files = 0;
    for (const auto& entry : fs::directory_iterator(out.Path()))
        files += entry.path().filename().string()[0] == '.' ? 100 : 1;
    EXPECT_EQ(files, int(cases.size()));
}

// AVI keeps no presentation times; with B-frames libavformat fills them in
// for the reference frames. Cut between key frames into QuickTime Movie,
// MPEG-4 Part 2 (which no encoder matches) is encoded, every picture at its
// time from the first on.
TEST(MovieExporter, BFramesFromAviKeepTheirTimesAndOrder)
{
    TempFolder out;
    MovieSpec spec = Mpeg4Mp3(3.0);
    spec.bFrames = true;
    const std::string source = out.File("b.avi");
    ASSERT_TRUE(MakeMovie(source, spec));
    auto movie = OpenAsMovie(source);
    ASSERT_TRUE(movie);

    struct Case {
        double start, length;
        StreamAction video;
        int firstFrame, count;
    };
    // Frame n shows from (n + 1) / 10 s; frame 11 is a B-frame between
    // P-frame 9 and key frame 12. Frame 29 starts at 3 s, past the first
    // span; frame 28 needs P-frame 30.
    for (const Case& c : {Case{0, 3.0, StreamAction::Encode, 0, 29}, Case{1.21, 0.6, StreamAction::Encode, 11, 6}}) {
        SCOPED_TRACE(c.start);
        movie->SetPosition(c.start);
        auto shown = movie->Picture();
        ASSERT_TRUE(shown);
        EXPECT_EQ(FrameNumberOf(*shown), c.firstFrame);

        const ExportComponent& component = Component("QuickTime Movie");
        const std::string target = out.File("out" + std::to_string(c.firstFrame) + ".mov");
        auto edit = CreateMovie(target);
        edit->AppendMovieSegment(*movie, c.start, c.length);
        QuietExporter exporter;
        ASSERT_TRUE(exporter.OpenExporter(component.subType, component.manufacturer));
        ASSERT_TRUE(exporter.ExportToFile(*edit, target)) << "error " << exporter.LastError();
        EXPECT_EQ(exporter.LastVideo(), c.video);
        const DecodedMovie result = DecodeMovie(target);
        EXPECT_EQ(result.errors, 0);
        ASSERT_EQ(int(result.frames.size()), c.count);
        for (int n = 0; n < c.count; ++n) {
            EXPECT_EQ(result.frames[size_t(n)], c.firstFrame + n);
            EXPECT_NEAR(result.frameTimes[size_t(n)], n / double(spec.fps), 1e-3);
        }
    }
}

TEST(MovieExporter, ReportsRisingProgressBetweenOpenAndClose)
{
    class Recorder : public QuietExporter {
    public:
        std::vector<std::string> events;
        std::vector<double> fractions;
        std::thread::id thread;
        bool otherThread = false;

    protected:
        void ProgressOpen() override { Note("open"); }
        bool ProgressUpdatePercent(double fraction) override
        {
            Note("update");
            fractions.push_back(fraction);
            return false;
        }
        void ProgressClose() override { Note("close"); }

    private:
        void Note(const char* event)
        {
            otherThread |= std::this_thread::get_id() != thread;
            if (events.empty() || events.back() != event)
                events.push_back(event);
        }
    };
    TempFolder out;
    for (const char* format : {"MPEG-4", "QuickTime Movie"}) {
        SCOPED_TRACE(format);
        const ExportComponent& component = Component(format);
        const std::string target = out.File(std::string("p-") + component.muxer + ".mov");
        // One copied and one encoded export.
        auto movie = Build({{"a.mp4", format == std::string("MPEG-4") ? 0.0 : 0.3, 1.2}, {"a.mp4", 0, 0.5}}, target);
        Recorder exporter;
        exporter.thread = std::this_thread::get_id();
        ASSERT_TRUE(exporter.OpenExporter(component.subType, component.manufacturer));
        exporter.SetProgress(2);
        ASSERT_TRUE(exporter.ExportToFile(*movie, target));
        EXPECT_EQ(exporter.events, (std::vector<std::string>{"open", "update", "close"}));
        EXPECT_FALSE(exporter.otherThread);
        ASSERT_GE(exporter.fractions.size(), 3u);
        EXPECT_EQ(exporter.fractions.front(), 0.0);
        EXPECT_EQ(exporter.fractions.back(), 1.0);
        EXPECT_TRUE(std::is_sorted(exporter.fractions.begin(), exporter.fractions.end()));
        EXPECT_EQ(std::adjacent_find(exporter.fractions.begin(), exporter.fractions.end()), exporter.fractions.end());

        Recorder silent;
        ASSERT_TRUE(silent.OpenExporter(component.subType, component.manufacturer));
        ASSERT_TRUE(silent.ExportToFile(*movie, target));
        EXPECT_TRUE(silent.events.empty());
    }
}

TEST(MovieExporter, YieldsToTheEventLoopDuringLongWork)
{
    TempFolder out;
    MovieSpec longer = H264Aac(4.0);
    ASSERT_TRUE(MakeMovie(out.File("long.mp4"), longer));
    auto source = OpenAsMovie(out.File("long.mp4"));
    auto movie = CreateMovie(out.File("o.mp4"));
    movie->AppendMovieSegment(*source, 0.3, 3.5);
    MovieExporter exporter;
    int yields = 0;
    exporter.SetYield([&] { ++yields; });
    ASSERT_TRUE(exporter.OpenExporter("mpg4", "appl"));
    ASSERT_TRUE(exporter.ExportToFile(*movie, out.File("o.mp4")));
    EXPECT_GT(yields, 0);
}

TEST(MovieExporter, FailsWithAnErrorNumberAndLeavesTheTargetAlone)
{
    TempFolder out;
    const std::string a = out.File("a.mp4");
    ASSERT_TRUE(MakeMovie(a, H264Aac(2.0)));

    struct Case {
        const char* name;
        std::function<bool(MovieExporter&, std::string& target)> run; // returns the export's result
        int error;
        ExportStep step;
        std::string file; // the file the failure names
    };
    auto exportOf = [&](const std::string& format, const std::string& sourcePath, const std::string& target,
                        const std::function<void()>& beforeExport = {}) {
        return [=](MovieExporter& exporter, std::string& written) {
            written = target;
            const ExportComponent& c = Component(format);
            exporter.OpenExporter(c.subType, c.manufacturer);
            auto movie = CreateMovie(target);
            if (!movie)
                movie = std::make_shared<EditableMovie>(nullptr, target);
            if (!sourcePath.empty()) {
                auto source = OpenAsMovie(sourcePath);
                movie->AppendMovieSegment(*source, 0.3, 1.2);
            }
            if (beforeExport)
                beforeExport();
            return exporter.ExportToFile(*movie, target);
        };
    };
    const std::string truncated = out.File("truncated.mp4");
    const std::string gone = out.File("gone.mp4");
    const std::string video = out.File("video.mp4");
    ASSERT_TRUE(MakeMovie(video, VideoOnly(1.0)));
    for (const std::string& copy : {truncated, gone})
        fs::copy_file(a, copy);

    const std::vector<Case> cases = {
        {"no exporter open",
         [&](MovieExporter& e, std::string& t) {
             t = out.File("none.mp4");
             return e.ExportToFile(*CreateMovie(t), t);
         },
         ExportError::kNoExporter, ExportStep::Plan, ""},
        {"empty movie", exportOf("MPEG-4", "", out.File("empty.mp4")), ExportError::kNothingToExport, ExportStep::Plan,
         out.File("empty.mp4")},
        {"sound format, movie without sound", exportOf("Wave", video, out.File("silent.wav")),
         ExportError::kNothingToExport, ExportStep::Plan, out.File("silent.wav")},
        {"folder missing", exportOf("MPEG-4", a, out.File("no/such/folder/x.mp4")), ExportError::kCannotCreate,
         ExportStep::Create, out.File("no/such/folder/x.mp4")},
        {"folder not writable", exportOf("MPEG-4", a, "/proc/corvantel-x.mp4"), ExportError::kCannotCreate,
         ExportStep::Create, "/proc/corvantel-x.mp4"},
        {"source truncated after opening",
         exportOf("MPEG-4", truncated, out.File("t.mp4"), [&] { fs::resize_file(truncated, fs::file_size(truncated) / 2); }),
         ExportError::kSourceUnreadable, ExportStep::OpenSource, truncated},
        {"source removed after opening", exportOf("MPEG-4", gone, out.File("g.mp4"), [&] { fs::remove(gone); }),
         ExportError::kSourceUnreadable, ExportStep::OpenSource, gone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QuietExporter exporter;
        std::string target;
        EXPECT_FALSE(c.run(exporter, target));
        EXPECT_EQ(exporter.LastError(), c.error);
        EXPECT_EQ(exporter.LastFailure().Step(), c.step);
        EXPECT_EQ(exporter.LastFailure().File(), c.file);
        EXPECT_FALSE(exporter.LastFailure().Cause().empty());
        // Nothing stays under the target's name.
        std::error_code ignored;
        EXPECT_FALSE(fs::exists(target, ignored));
    }
    // No half-written file is left anywhere in the folder.
    for (const auto& entry : fs::directory_iterator(out.Path()))
        EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
}

// A failure says which step failed and why, in words the user can act on,
// with libav's code and text where libav refused: the number alone ("6")
// does not tell that a format takes only some picture sizes.
TEST(MovieExporter, AFailureNamesItsStepAndCause)
{
    TempFolder out;
    ASSERT_TRUE(MakeMovie(out.File("a.mp4"), H264Aac(1.0))); // 160 x 120
    auto source = OpenAsMovie(out.File("a.mp4"));
    class Stopper : public QuietExporter {
    protected:
        bool ProgressUpdatePercent(double fraction) override { return fraction > 0.2; }
    };
    struct Case {
        const char* format;
        int error;
        ExportStep step;
        std::string cause;
        int libavCode;
    };
    for (const Case& c : std::vector<Case>{
             {"raw H.261", ExportError::kFormatRejected, ExportStep::OpenEncoder,
              "The encoder refused the picture size 160 x 120; this format takes 176 x 144 or 352 x 288.",
              AVERROR(EINVAL)},
             {"MPEG-4", ExportError::kCancelled, ExportStep::Stopped, "The export was stopped.", 0},
         }) {
        SCOPED_TRACE(c.format);
        const ExportComponent& component = Component(c.format);
        const std::string target = out.File("out." + component.extension);
        auto movie = CreateMovie(target);
        movie->AppendMovieSegment(*source, 0, 1.0);
        Stopper exporter;
        exporter.SetProgress(2);
        ASSERT_TRUE(exporter.OpenExporter(component.subType, component.manufacturer));
        EXPECT_FALSE(exporter.ExportToFile(*movie, target));
        const ExportStatus& failure = exporter.LastFailure();
        EXPECT_EQ(failure.Error(), c.error);
        EXPECT_EQ(exporter.LastError(), c.error);
        EXPECT_EQ(failure.Step(), c.step);
        EXPECT_EQ(failure.Cause(), c.cause);
        EXPECT_EQ(failure.File(), target);
        EXPECT_EQ(failure.LibavCode(), c.libavCode);
        EXPECT_EQ(failure.LibavText().empty(), c.libavCode == 0);
        EXPECT_FALSE(fs::exists(target));
    }
    // A success clears the failure.
    QuietExporter exporter;
    ASSERT_TRUE(exporter.OpenExporter("mpg4", "appl"));
    EXPECT_FALSE(exporter.ExportToFile(*CreateMovie(out.File("empty.mp4")), out.File("empty.mp4")));
    EXPECT_FALSE(exporter.LastFailure().Ok());
    auto movie = CreateMovie(out.File("b.mp4"));
    movie->AppendMovieSegment(*source, 0, 0.5);
    EXPECT_TRUE(exporter.ExportToFile(*movie, out.File("b.mp4")));
    EXPECT_TRUE(exporter.LastFailure().Ok());
    EXPECT_EQ(exporter.LastFailure().Step(), ExportStep::None);
}

TEST(MovieExporter, StopsWhenTheProgressHandlerAsksAndKeepsThePreviousTarget)
{
    class Stopper : public QuietExporter {
    protected:
        bool ProgressUpdatePercent(double fraction) override { return fraction > 0.2; }
    };
    TempFolder out;
    ASSERT_TRUE(MakeMovie(out.File("a.mp4"), H264Aac(2.0)));
    ASSERT_TRUE(WriteFile(out.File("old.mp4"), "previous content"));
    auto source = OpenAsMovie(out.File("a.mp4"));
    auto movie = CreateMovie(out.File("old.mp4"));
    movie->AppendMovieSegment(*source, 0.3, 1.5);
    Stopper exporter;
    exporter.SetProgress(2);
    ASSERT_TRUE(exporter.OpenExporter("mpg4", "appl"));
    EXPECT_FALSE(exporter.ExportToFile(*movie, out.File("old.mp4")));
    EXPECT_EQ(exporter.LastError(), ExportError::kCancelled);
    EXPECT_EQ(fs::file_size(out.File("old.mp4")), std::string("previous content").size());
}

// The target's name shows nothing of the export until the movie is
// complete: no file appears when the movie is created or while it is
// written, and a file that was there keeps its content until the finished
// movie replaces it, and for good when the export stops.
TEST(MovieExporter, NothingAppearsAtTheTargetBeforeTheMovieIsComplete)
{
    class Watcher : public QuietExporter {
    public:
        std::function<void()> look;
        double stopAt = 2; // fraction at which the export is asked to stop
        int looks = 0;

    protected:
        bool ProgressUpdatePercent(double fraction) override
        {
            look();
            ++looks;
            return fraction > stopAt;
        }
    };
    TempFolder out;
    ASSERT_TRUE(MakeMovie(out.File("a.mp4"), H264Aac(2.0)));
    auto source = OpenAsMovie(out.File("a.mp4"));
    for (bool existed : {false, true})
        for (bool stopped : {false, true}) {
            SCOPED_TRACE(std::string(existed ? "a file there" : "no file there") + (stopped ? ", stopped" : ""));
            const std::string target = out.File("out.mp4");
            fs::remove(target);
            if (existed) {
                ASSERT_TRUE(WriteFile(target, "previous content"));
            }
            const auto unchanged = [&] {
                if (existed)
                    EXPECT_EQ(ReadFile(target), "previous content");
                else
                    EXPECT_FALSE(fs::exists(target));
            };
            auto movie = CreateMovie(target);
            ASSERT_TRUE(movie);
            unchanged();
            movie->AppendMovieSegment(*source, 0.3, 1.5);
            Watcher exporter;
            exporter.look = unchanged;
            exporter.stopAt = stopped ? 0.5 : 2;
            exporter.SetProgress(2);
            ASSERT_TRUE(exporter.OpenExporter("mpg4", "appl"));
            EXPECT_EQ(exporter.ExportToFile(*movie, target), !stopped);
            EXPECT_GT(exporter.looks, 2);
            if (stopped)
                unchanged();
            else
                EXPECT_TRUE(OpenAsMovie(target));
        }
}

TEST(MovieExporter, TheFinishedMovieHasTheUsersUsualPermissions)
{
    TempFolder out;
    const std::string path = out.File("shared.mov");
    auto movie = Build({{"a.mp4", 0.0, 0.5}}, path);
    ASSERT_TRUE(movie);
    QuietExporter exporter;
    ASSERT_TRUE(exporter.OpenExporter("MooV", "appl"));
    const mode_t previous = ::umask(022);
    const bool exported = exporter.ExportToFile(*movie, path);
    ::umask(previous);
    ASSERT_TRUE(exported) << exporter.LastError();
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);
}

TEST(MovieExporter, ATargetThatIsAlsoTheSourceIsReadIntact)
{
    TempFolder out;
    const std::string path = out.File("same.mp4");
    ASSERT_TRUE(MakeMovie(path, H264Aac(2.0)));
    auto source = OpenAsMovie(path);
    auto movie = CreateMovie(path); // the fuse run creates the target first
    ASSERT_TRUE(movie);
    movie->AppendMovieSegment(*source, 1.0, 1.0);
    movie->AppendMovieSegment(*source, 0.3, 0.5);
    QuietExporter exporter;
    ASSERT_TRUE(exporter.OpenExporter("MooV", "appl"));
    ASSERT_TRUE(exporter.ExportToFile(*movie, path)) << exporter.LastError();
    const DecodedMovie result = DecodeMovie(path);
    EXPECT_EQ(result.errors, 0);
    ASSERT_EQ(result.frames.size(), 38u);
    EXPECT_EQ(result.frames.front(), 25);
    EXPECT_EQ(result.frames[25], 7);
    EXPECT_EQ(result.frames.back(), 19);
}

// Descriptors of this process open on the file.
int OpenDescriptorsOf(const std::string& path)
{
    int count = 0;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd", error)) {
        std::error_code unreadable;
        if (fs::equivalent(fs::read_symlink(entry.path(), unreadable), path, unreadable))
            ++count;
    }
    return count;
}

std::string Contents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A split writes many files from one movie through one exporter that keeps
// the movie open between them: each file must be the one an export that
// opens the movie afresh writes, whatever an earlier file left the open
// movie at (a later part, the end of the file, other streams read).
TEST(MovieExporter, ASourceKeptOpenBetweenExportsGivesTheFilesOfAFreshOpen)
{
    TempFolder out;
    MovieSpec mkv = H264Aac(2.0);
    mkv.container = "matroska";
    mkv.bFrames = true;
    MovieSpec ts = H264Aac(2.0);
    ts.container = "mpegts";
    ASSERT_TRUE(MakeMovie(out.File("m.mkv"), mkv));
    ASSERT_TRUE(MakeMovie(out.File("t.ts"), ts));
    // Later parts first, a part to the end, parts between key frames; then
    // parts that follow each other as a split's do, which go on reading
    // where the one before stopped (its packets read again, no seek).
    const std::vector<std::pair<double, double>> parts = {{1.2, 0.6},  {0.0, 0.96}, {1.5, -1},  {0.3, 1.1},
                                                          {0.48, 0.48}, {0.0, 0.48}, {0.48, 0.5}, {0.98, 0.5},
                                                          {1.48, -1}};
    struct Format {
        const char* type;
        const char* creator;
    };
    for (const auto [type, creator] : {Format{"mpg4", "appl"}, Format{"MooV", "appl"}}) {
        for (const std::string& path : {Shared().Path("r.mp4"), Shared().Path("b.avi"), out.File("m.mkv"), out.File("t.ts")}) {
            SCOPED_TRACE(path + " to " + type);
            auto source = OpenAsMovie(path);
            ASSERT_TRUE(source);
            QuietExporter kept;
            ASSERT_TRUE(kept.OpenExporter(type, creator));
            kept.KeepSourcesOpen(true);
            for (size_t i = 0; i < parts.size(); ++i) {
                const auto [start, length] = parts[i];
                const double span = length < 0 ? source->Duration() - start : length;
                const std::string keptFile = out.File("kept" + std::to_string(i) + ".mp4");
                const std::string freshFile = out.File("fresh" + std::to_string(i) + ".mp4");
                auto movie = CreateMovie(keptFile);
                movie->AppendMovieSegment(*source, start, span);
                ASSERT_TRUE(kept.ExportToFile(*movie, keptFile)) << i << ": " << kept.LastError();
                QuietExporter fresh;
                ASSERT_TRUE(fresh.OpenExporter(type, creator));
                movie = CreateMovie(freshFile);
                movie->AppendMovieSegment(*source, start, span);
                ASSERT_TRUE(fresh.ExportToFile(*movie, freshFile)) << i << ": " << fresh.LastError();
                EXPECT_TRUE(Contents(keptFile) == Contents(freshFile)) << "part " << i;
            }
            // Open while asked, closed once the run is over; an export on its
            // own closes what it opened.
            EXPECT_EQ(OpenDescriptorsOf(path), 1);
            kept.KeepSourcesOpen(false);
            EXPECT_EQ(OpenDescriptorsOf(path), 0);
        }
    }
}

TEST(MovieExporter, SpecialFormatsShapeTheirOutput)
{
    TempFolder out;
    ASSERT_TRUE(MakeMovie(out.File("a.mp4"), H264Aac(1.0)));
    auto source = OpenAsMovie(out.File("a.mp4"));

    // DV: a 25 fps source becomes PAL, 720x576 with 48 kHz stereo sound.
    {
        auto movie = CreateMovie(out.File("a.dv"));
        movie->AppendMovieSegment(*source, 0.2, 0.6);
        QuietExporter exporter;
        ASSERT_TRUE(exporter.OpenExporter("dvc!", "appl"));
        ASSERT_TRUE(exporter.ExportToFile(*movie, out.File("a.dv"))) << exporter.LastError();
        const DecodedMovie dv = DecodeMovie(out.File("a.dv"));
        EXPECT_EQ(dv.videoCodec, "dvvideo");
        EXPECT_EQ(dv.width, 720);
        EXPECT_EQ(dv.height, 576);
        EXPECT_EQ(dv.sampleRate, 48000);
        EXPECT_EQ(dv.frames.size(), 15u);
        EXPECT_EQ(dv.frames.front(), 5);
    }
    // Image sequence: one numbered picture per frame beside the target.
    {
        fs::create_directory(out.File("pictures"));
        const std::string target = out.File("pictures/clip.png");
        auto movie = CreateMovie(target);
        movie->AppendMovieSegment(*source, 0.5, 0.2);
        QuietExporter exporter;
        ASSERT_TRUE(exporter.OpenExporter("grex", "appl"));
        ASSERT_TRUE(exporter.ExportToFile(*movie, target)) << exporter.LastError();
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(out.File("pictures")))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"clip_00001.png", "clip_00002.png", "clip_00003.png",
                                                   "clip_00004.png", "clip_00005.png"}));
        auto first = DecodeMovie(out.File("pictures/clip_00001.png"));
        ASSERT_EQ(first.frames.size(), 1u);
        EXPECT_EQ(first.frames[0], 12);
    }
    // Settings: an explicit size and rate re-encode at that size and rate.
    {
        auto movie = CreateMovie(out.File("small.mp4"));
        movie->AppendMovieSegment(*source, 0, 1.0);
        QuietExporter exporter;
        ASSERT_TRUE(exporter.OpenExporter("mpg4", "appl"));
        ExportSettings settings;
        settings.width = 80;
        settings.height = 60;
        settings.frameRate = 10;
        settings.sampleRate = 22050;
        settings.channels = 1;
        exporter.SetSettings(settings);
        ASSERT_TRUE(exporter.ExportToFile(*movie, out.File("small.mp4")));
        EXPECT_EQ(exporter.LastVideo(), StreamAction::Encode);
        EXPECT_EQ(exporter.LastAudio(), StreamAction::Encode);
        const DecodedMovie small = DecodeMovie(out.File("small.mp4"));
        EXPECT_EQ(small.width, 80);
        EXPECT_EQ(small.height, 60);
        EXPECT_EQ(small.sampleRate, 22050);
        EXPECT_EQ(small.channels, 1);
        // As FFmpeg's fps filter picks them: the last frame before each
        // output frame's middle.
        EXPECT_EQ(small.frames, (std::vector<int>{1, 3, 6, 8, 11, 13, 16, 18, 21, 23}));
    }
}

// What the file says of its tracks is what it plays: a hinted movie's hint
// tracks (its RTP streaming) cover what the movie shows, however far the
// packets copied for its sound reach, and the tracks of Matroska and WebM
// are flagged as the ones to play.
TEST(MovieExporter, TracksAreDescribedAsTheyPlay)
{
    TempFolder out;
    struct Case {
        const char* format;
        Piece piece;
    };
    const std::vector<Case> cases = {{"Hinted Movie", {"r.mp4", 0.5, 1.0}}, {"Hinted Movie", {"r.mp4", 0, -1}},
                                     {"Matroska", {"r.mp4", 0.5, 1.0}},     {"WebM", {"a.mp4", 0.2, 0.6}}};
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " from " + std::to_string(c.piece.start));
        const ExportComponent& component = Component(c.format);
        const std::string target = out.File("out" + std::to_string(number++) + "." + component.extension);
        auto movie = Build({c.piece}, target);
        ASSERT_TRUE(movie);
        QuietExporter exporter;
        ASSERT_TRUE(exporter.OpenExporter(component.subType, component.manufacturer));
        ASSERT_TRUE(exporter.ExportToFile(*movie, target)) << "error " << exporter.LastError();
        auto written = OpenAsMovie(target);
        ASSERT_TRUE(written);
        const double shown = written->Duration();

        AVFormatContext* raw = nullptr;
        ASSERT_GE(avformat_open_input(&raw, target.c_str(), nullptr, nullptr), 0);
        InputContextPtr input(raw);
        ASSERT_GE(avformat_find_stream_info(raw, nullptr), 0);
        if (component.movFlags == "rtphint") {
            // What the movie shows: the span cut, or all the source's sound.
            if (c.piece.length > 0) {
                const auto [start, end] = SpanOf(c.piece);
                EXPECT_NEAR(shown, end - start, 0.002);
            }
            EXPECT_NEAR(raw->duration / double(AV_TIME_BASE), shown, 0.002);
            int hints = 0;
            for (unsigned i = 0; i < raw->nb_streams; ++i) {
                const AVStream* stream = raw->streams[i];
                if (stream->codecpar->codec_type != AVMEDIA_TYPE_DATA)
                    continue;
                ++hints;
                const double duration = stream->duration * av_q2d(stream->time_base);
                EXPECT_LE(duration, shown + 0.002) << "hint track " << i;
                EXPECT_GE(duration, shown - 0.1) << "hint track " << i;
            }
            EXPECT_EQ(hints, 2);
        } else {
            for (unsigned i = 0; i < raw->nb_streams; ++i)
                EXPECT_TRUE(raw->streams[i]->disposition & AV_DISPOSITION_DEFAULT) << "track " << i;
        }
    }
}

// WAV is cut into packets of its own after a seek: a piece that starts
// after 0 and runs to the file's end is read to the end, and the pieces of
// a split add up to the file, sample for sample.
TEST(MovieExporter, AWaveFileSplitsToItsEnd)
{
    TempFolder out;
    MovieSpec spec = AudioOnly(2.0);
    spec.container = "wav";
    spec.audioEncoder = "pcm_s16le";
    ASSERT_TRUE(MakeMovie(out.File("sound.wav"), spec));
    auto source = OpenAsMovie(out.File("sound.wav"));
    ASSERT_TRUE(source);
    const ExportComponent& component = Component("Wave");
    double sum = 0;
    int number = 0;
    for (double start = 0; start < source->Duration(); start += 0.7) {
        SCOPED_TRACE(start);
        const std::string target = out.File("piece" + std::to_string(number++) + ".wav");
        auto movie = CreateMovie(target);
        movie->AppendMovieSegment(*source, start, std::min(0.7, source->Duration() - start));
        QuietExporter exporter;
        ASSERT_TRUE(exporter.OpenExporter(component.subType, component.manufacturer));
        ASSERT_TRUE(exporter.ExportToFile(*movie, target)) << "error " << exporter.LastError();
        EXPECT_EQ(exporter.LastAudio(), StreamAction::Copy);
        sum += DecodeMovie(target).audioDuration;
    }
    EXPECT_NEAR(sum, DecodeMovie(out.File("sound.wav")).audioDuration, 1.5 / spec.sampleRate);
}

} // namespace

namespace {

// A full disk, as the file-size limit of this process: writes past it fail.
TEST(MovieExporter, AFullDiskFailsTheExportAndLeavesNoFileBehind)
{
    TempFolder out;
    ASSERT_TRUE(MakeMovie(out.File("a.mp4"), H264Aac(2.0)));
    auto source = OpenAsMovie(out.File("a.mp4"));
    const std::string target = out.File("full.mov");
    auto movie = CreateMovie(target);
    movie->AppendMovieSegment(*source, 0.3, 1.5);

    struct rlimit previous {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
    auto* oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = previous;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    QuietExporter exporter;
    ASSERT_TRUE(exporter.OpenExporter("MooV", "appl"));
    const bool ok = exporter.ExportToFile(*movie, target);
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(ok);
    EXPECT_EQ(exporter.LastError(), ExportError::kWriteFailed);
    const ExportStatus& failure = exporter.LastFailure();
    EXPECT_TRUE(failure.Step() == ExportStep::Write || failure.Step() == ExportStep::Finish)
        << ExportStepName(failure.Step());
    EXPECT_EQ(failure.Cause().rfind("Writing the movie failed: ", 0), 0u) << failure.Cause();
    EXPECT_FALSE(fs::exists(target));
    for (const auto& entry : fs::directory_iterator(out.Path()))
        EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
}

} // namespace
