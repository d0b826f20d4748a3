// Writing a planned split: key frames asked of the movie, the files of a
// real split with their frames, the destination checks, failures and
// stopping between segments.
#include "core/ExportRun.h"
#include "core/Globals.h"
#include "core/SplitExporter.h"
#include "platform/media/codec/ExportComponent.h"
#include "platform/media/export/ExportError.h"
#include "platform/media/source/Movie.h"
#include "platform/ui/FolderItem.h"
#include "platform/ui/Window.h"
#include "split/SplitRun.h"
#include "support/ScriptedDialogs.h"
#include "support/TestMovies.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// A movie on a 90 kHz clock with a key frame every 2 s, hours long.
class LongMovie : public media::Movie {
public:
    LongMovie() : media::Movie(nullptr, "long.ts") {}
    // 8 h is 28,800 s, or 2,592,000,000 ticks at 90000 per second, more than a signed 32-bit
    // integer holds, so times near the end are only right if they are asked and answered in 64
    // bits.
    double Duration() const override { return 8 * 3600; }
    bool HasVideo() const override { return true; }
    int64_t TimeScale() const override { return 90000; }
    // Answers the first key frame at or after the asked tick, always returning true and answering
    // -1 when none is left before the end; every asked time is logged in asked for the test to
    // check.
    bool NextKeyFrame(int64_t& time, int64_t& duration) const override
    {
        asked.push_back(time);
        const int64_t every = 2 * 90000;
        // Rounds up to the next multiple of 180000 ticks: asked 45000 (0.5 s) gives (45000 +
        // 179999) / 180000 = 1, so 180000, which is 2 s; asked 0 stays 0.
        time = (time + every - 1) / every * every;
        // Asked at 28,799 s (2,591,910,000 ticks), the round-up lands on 2,592,000,000, the end
        // itself, so the answer is -1.
        if (time >= int64_t(Duration()) * 90000)
            time = -1;
        // 3600 ticks is 0.04 s, one frame at 25 fps.
        duration = 3600;
        return true;
    }
    // Mutable so the const NextKeyFrame can record each request.
    mutable std::vector<int64_t> asked;
};

// Each case gives a time in seconds and the key time findKeyTime must return; -1 means no key
// frame is left.
TEST(SplitKeyFrames, AskedInTimeUnitsBeyondThirtyTwoBits)
{
    LongMovie movie;
    const struct {
        double seconds, key;
    } cases[] = {
        {0, 0}, {0.5, 2}, {7 * 3600 + 0.5, 7 * 3600 + 2}, {7 * 3600, 7 * 3600}, {8 * 3600 - 1, -1},
    };
    for (const auto& c : cases) {
        // Past 7 h the asked tick (7 h + 0.5 s is 2,268,045,000) is beyond 32 bits, so a narrower
        // conversion would show here as a wrong key time.
        EXPECT_DOUBLE_EQ(findKeyTime(movie, c.seconds), c.key) << c.seconds;
        // The last request must be the time converted to ticks and rounded down, not rounded up or
        // truncated to fewer bits.
        EXPECT_EQ(movie.asked.back(), int64_t(std::floor(c.seconds * 90000))) << c.seconds;
    }
    // A movie without video cannot tell: the planner gets no answer.
    class Silent : public LongMovie {
        bool HasVideo() const override { return false; }
    };
    // KeyFramesOf yields something that tests false when the movie has no video, and true for the
    // same movie with video.
    EXPECT_FALSE(KeyFramesOf(std::make_shared<Silent>()));
    EXPECT_TRUE(KeyFramesOf(std::make_shared<LongMovie>()));
}

// A bare window to own an ExportRun, so closing it can stand for the user closing the split's
// window.
class Owner : public ui::Window {
public:
    Owner() : ui::Window("Owner") {}
};

// Stops the export of one segment once it is under way.
class FailingExporter : public SplitExporter {
public:
    // The segment index to stop; -1 leaves every segment in these tests running to its end.
    int failAt = -1;
    // Calls the base first so its own progress handling still happens, then answers true, which
    // stops the export, only for the chosen segment and only once it has reported progress above
    // zero; the run then ends with kCancelled.
    bool ProgressUpdatePercent(double p) override
    {
        SplitExporter::ProgressUpdatePercent(p);
        return whatIndex == failAt && p > 0;
    }
};

class SplitRunTest : public ::testing::Test {
protected:
    SplitRunTest()
    {
        // 3 s at 25 fps, a key frame every 12 frames, B-frames.
        testmovies::MovieSpec spec = testmovies::H264Aac(3.0);
        // With B-frames decode order differs from display order, so a cut that is off by one frame
        // shows up in the frame numbers checked below.
        spec.bFrames = true;
        EXPECT_TRUE(testmovies::MakeMovie(sourcePath, spec));
        source = media::OpenAsMovie(sourcePath);
        const media::ExportComponent* mp4 = media::FindExportComponentByName("MPEG-4");
        // Both checks share one expectation: a missing MPEG-4 component or a failed open fails the
        // fixture.
        EXPECT_TRUE(mp4 && exporter.OpenExporter(mp4->subType, mp4->manufacturer));
        exporter.SetYield([] {});
        fs::create_directory(out);
    }
    // Closes and releases every window and drops the shared progress window, so no test leaves
    // state in Globals for the next.
    ~SplitRunTest() override
    {
        for (auto& w : ui::Window::OpenWindows())
            w->Close();
        ui::Window::ReleaseClosedWindows();
        Globals::progressWin.reset();
    }

    // Builds a plan over the whole movie at 25 fps, from start to its duration, naming files
    // clip_1.mp4, clip_2.mp4 and so on; with length 1 the 3 s source gives three segments.
    SplitPlan Plan(double length, bool atKeyFrames)
    {
        SplitSettings s;
        s.duration = source->Duration();
        s.fps = 25;
        s.stopPoint = s.duration;
        s.lengthValue = length;
        s.atKeyFrames = atKeyFrames;
        // The planner only moves cuts to key frames when atKeyFrames is set; this supplies where
        // they are.
        s.nextKeyFrame = KeyFramesOf(source);
        s.rootName = "clip";
        s.separator = "_";
        s.extension = "mp4";
        return PlanSplit(s);
    }

    // Writes the plan into out; the callback runs once per file written, checks its name against
    // the plan's segment at that index and, when names is given, collects it.
    RunResult Write(ExportRun& run, const SplitPlan& plan, std::vector<std::string>* names = nullptr)
    {
        return WriteSplit(run, exporter, *source, plan, ui::FolderItem(out),
                          [&](size_t index, const ui::FolderItem& file) {
                              EXPECT_EQ(file.Name(), plan.segments.at(index).fileName);
                              if (names)
                                  names->push_back(file.Name());
                          });
    }

    // Sorted, so comparisons do not depend on the order the file system lists entries.
    std::vector<std::string> Files() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(out))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // Declared before sourcePath and out because members are built in declaration order and both
    // are made from folder.
    testmovies::TempFolder folder;
    const std::string sourcePath = folder.File("source.mp4");
    const std::string out = folder.File("out");
    std::shared_ptr<media::Movie> source;
    FailingExporter exporter;
};

TEST_F(SplitRunTest, TheFilesHoldEveryFrameOfTheSpanOnce)
{
    for (bool atKeyFrames : {true, false}) {
        SCOPED_TRACE(atKeyFrames ? "at key frames" : "where asked");
        // Each pass starts from an empty folder, so files from the other mode cannot be counted.
        fs::remove_all(out);
        fs::create_directory(out);
        const SplitPlan plan = Plan(1, atKeyFrames);
        ASSERT_EQ(plan.error, "");
        // No owner window, so nothing can stop the run between segments.
        ExportRun run(nullptr, {});
        run.SetYield({});
        std::vector<std::string> written;
        ASSERT_TRUE(Write(run, plan, &written).IsDone());
        EXPECT_EQ(written, (std::vector<std::string>{"clip_1.mp4", "clip_2.mp4", "clip_3.mp4"}));

        std::vector<int> frames;
        for (size_t i = 0; i < plan.segments.size(); ++i) {
            const auto decoded = testmovies::DecodeMovie(out + "/" + written[i]);
            ASSERT_TRUE(decoded.opened);
            EXPECT_EQ(decoded.errors, 0);
            // 0.041 s is one 0.04 s frame at 25 fps with a little slack.
            EXPECT_NEAR(decoded.videoDuration, plan.segments[i].length, 0.041) << written[i];
            // At key frames the cuts at 1 s and 2 s move to the key frames
            // that follow them, frames 36 and 60 (groups of 12).
            if (atKeyFrames) {
                EXPECT_EQ(decoded.frames.front(), (std::vector<int>{0, 36, 60}).at(i)) << written[i];
            }
            frames.insert(frames.end(), decoded.frames.begin(), decoded.frames.end());
        }
        // 3 s at 25 fps is 75 frames; numbers 0 to 74 in order across the files prove no frame was
        // dropped or doubled at a cut.
        ASSERT_EQ(frames.size(), 75u);
        for (int n = 0; n < 75; ++n)
            EXPECT_EQ(frames[size_t(n)], n);
    }
}

TEST_F(SplitRunTest, NoFileMayBeTheSourceAndExistingFilesAreFound)
{
    SplitPlan plan = Plan(1, false);
    // clip_2.mp4 is the source under another name.
    fs::create_hard_link(sourcePath, out + "/clip_2.mp4");
    // A hard link is the same file under another name, so the check must compare files, not paths.
    EXPECT_EQ(RefuseToReplaceSource(plan, ui::FolderItem(out), sourcePath),
              "Error: The file clip_2.mp4 would replace the movie you are splitting. Choose another folder or root name.");
    fs::remove(out + "/clip_2.mp4");
    // A symbolic link to the source is refused as well.
    fs::create_symlink(sourcePath, out + "/clip_3.mp4");
    EXPECT_NE(RefuseToReplaceSource(plan, ui::FolderItem(out), sourcePath), "");
    fs::remove(out + "/clip_3.mp4");

    // Plain files in the way are not the source, so there is no refusal; clip_4.mp4 lies outside
    // the three-segment plan and is not listed, and the rest come in plan order.
    testmovies::WriteFile(out + "/clip_1.mp4", "x");
    testmovies::WriteFile(out + "/clip_3.mp4", "x");
    testmovies::WriteFile(out + "/clip_4.mp4", "x");
    EXPECT_EQ(RefuseToReplaceSource(plan, ui::FolderItem(out), sourcePath), "");
    const auto existing = ExistingFiles(plan, ui::FolderItem(out));
    ASSERT_EQ(existing.size(), 2u);
    EXPECT_EQ(existing[0].Name(), "clip_1.mp4");
    EXPECT_EQ(existing[1].Name(), "clip_3.mp4");
}

TEST_F(SplitRunTest, TheUserIsAskedOnceBeforeFilesAreReplaced)
{
    auto dialogs = ScriptedDialogs::Install();
    const SplitPlan plan = Plan(1, false);
    const ui::FolderItem destination(out);
    // No file in the way: true without any dialog.
    EXPECT_TRUE(ConfirmDestination(plan, destination, sourcePath));
    EXPECT_TRUE(dialogs->Shown().empty());

    testmovies::WriteFile(out + "/clip_2.mp4", "x");
    // The scripted answer is taken by the next question asked.
    dialogs->Answer(ui::MessageDialogChoice::Cancel);
    EXPECT_FALSE(ConfirmDestination(plan, destination, sourcePath));
    ASSERT_EQ(dialogs->Shown().size(), 1u);
    const auto& one = dialogs->Shown(0).message;
    // One file in the way is named in the question.
    EXPECT_EQ(one.Message, "A file named \"clip_2.mp4\" already exists in \"out\". Do you want to replace it?");
    EXPECT_EQ(one.ActionButton.Caption, "Replace");
    EXPECT_TRUE(one.CancelButton.Visible);
    EXPECT_EQ(one.CancelButton.Caption, "Cancel");
    EXPECT_FALSE(one.AlternateActionButton.Visible);

    testmovies::WriteFile(out + "/clip_3.mp4", "x");
    dialogs->Answer(ui::MessageDialogChoice::Action);
    EXPECT_TRUE(ConfirmDestination(plan, destination, sourcePath));
    // More than one are counted instead of named.
    EXPECT_EQ(dialogs->Shown(1).message.Message,
              "2 files with the names of the new clips already exist in \"out\". Do you want to replace them?");

    // The source itself is never replaced: refused without a question.
    const std::string source2 = out + "/clip_1.mp4";
    fs::copy_file(sourcePath, source2);
    // clip_1.mp4 is now a copy treated as the source, so the answer is false and the refusal is
    // shown as a message box, the third dialog, with no replace question before it.
    EXPECT_FALSE(ConfirmDestination(plan, destination, source2));
    EXPECT_EQ(dialogs->Shown().size(), 3u);
    EXPECT_EQ(dialogs->MessageBoxes(),
              std::vector<std::string>{
                  "Error: The file clip_1.mp4 would replace the movie you are splitting. Choose another folder or root name."});
}

TEST_F(SplitRunTest, AFailedSegmentLeavesTheFilesBeforeItAndNothingOfItself)
{
    const SplitPlan plan = Plan(1, true);
    ExportRun run(nullptr, {});
    run.SetYield({});
    // Stops clip_2.mp4 after it has begun; clip_1.mp4 must be kept whole and nothing of clip_2.mp4
    // left behind.
    exporter.failAt = 1;
    std::vector<std::string> written;
    const RunResult failed = Write(run, plan, &written);
    EXPECT_EQ(failed.What(), RunResult::Outcome::ExportFailed);
    EXPECT_EQ(failed.Failure().Error(), media::ExportError::kCancelled);
    EXPECT_EQ(written, std::vector<std::string>{"clip_1.mp4"});
    EXPECT_EQ(Files(), std::vector<std::string>{"clip_1.mp4"});

    // A folder that cannot take the files.
    fs::remove(out + "/clip_1.mp4");
    // A folder where clip_1.mp4 should go makes the file impossible to create; the result reports
    // that path.
    fs::create_directory(out + "/clip_1.mp4");
    exporter.failAt = -1;
    const RunResult cannot = Write(run, plan);
    EXPECT_EQ(cannot.What(), RunResult::Outcome::CannotCreate);
    EXPECT_EQ(cannot.File(), out + "/clip_1.mp4");
}

TEST(SplitPictures, APictureIsTheStemAnUnderscoreFiveDigitsOrMoreAndTheExtension)
{
    const struct {
        const char* name;
        bool picture;
    } cases[] = {
        {"take1_00001.png", true},   {"take1_123456.png", true}, {"take1_0001.png", false},
        {"take11_00001.png", false}, {"take1_00001.jpg", false}, {"take1_0000a.png", false},
        {"take1.png", false},        {"take1_00001.png.png", false}, {"xtake1_00001.png", false},
    };
    // A picture is the planned name's stem, an underscore, five or more digits and exactly the
    // given extension: four digits, another stem, another extension, a letter among the digits, no
    // number, a doubled extension or a prefix each fail.
    for (const auto& c : cases)
        EXPECT_EQ(IsPictureOf(c.name, "take1.png", "png"), c.picture) << c.name;
    // The stem is the planned name's without its last extension.
    EXPECT_TRUE(IsPictureOf("my.take_00001.png", "my.take.png", "png"));
}

// A failed segment of a picture sequence puts the earlier pictures of its
// name back, however many the new one had written.
TEST_F(SplitRunTest, EarlierPicturesComeBackWhenTheirSegmentFails)
{
    const media::ExportComponent* pictures = media::FindExportComponentByName("Image Sequence");
    ASSERT_TRUE(pictures && exporter.OpenExporter(pictures->subType, pictures->manufacturer));
    SplitPlan plan = Plan(1, false);
    for (auto& segment : plan.segments)
        segment.fileName.replace(segment.fileName.size() - 3, 3, "png");
    const SplitOutput output = OutputOf(exporter);
    ASSERT_TRUE(output.pictures);
    // Only clip_2_00001.png and clip_2_00002.png are pictures of clip_2.png; clip_2.png itself and
    // other_00001.png are not.
    for (const char* name : {"clip_2_00001.png", "clip_2_00002.png", "clip_2.png", "other_00001.png"})
        testmovies::WriteFile(out + "/" + name, "earlier");
    // Given the picture output, existing files are found by picture name, not by the planned name
    // itself.
    const auto existing = ExistingFiles(plan, ui::FolderItem(out), output);
    ASSERT_EQ(existing.size(), 2u);
    EXPECT_EQ(existing[1].Name(), "clip_2_00002.png");

    ExportRun run(nullptr, {});
    run.SetYield({});
    exporter.failAt = 1;
    // clip_2 is stopped after it has started writing pictures.
    EXPECT_FALSE(Write(run, plan).IsDone());
    std::vector<std::string> expected = {"clip_2.png", "clip_2_00001.png", "clip_2_00002.png", "other_00001.png"};
    // clip_1 is 1 s at 25 fps, so 25 pictures; n = 7 gives clip_1_00007.png and n = 25 gives
    // clip_1_00025.png.
    for (int n = 1; n <= 25; ++n)
        expected.push_back("clip_1_000" + std::string(n < 10 ? "0" : "") + std::to_string(n) + ".png");
    std::sort(expected.begin(), expected.end());
    // clip_2's new pictures are gone and its two earlier ones are back with their old contents.
    EXPECT_EQ(Files(), expected);
    EXPECT_EQ(testmovies::ReadFile(out + "/clip_2_00002.png"), "earlier");

    // Written whole, the new sequence takes the place of the earlier one.
    exporter.failAt = -1;
    EXPECT_TRUE(Write(run, plan).IsDone());
    EXPECT_NE(testmovies::ReadFile(out + "/clip_2_00002.png"), "earlier");
    EXPECT_TRUE(fs::exists(out + "/clip_2_00025.png"));
    EXPECT_TRUE(fs::exists(out + "/other_00001.png"));
    // 3 segments of 25 pictures each, plus the two files that were never pictures of a clip: 77.
    EXPECT_EQ(Files().size(), 3 * 25 + 2u);  // the clips' pictures, clip_2.png and other_00001.png
}

TEST_F(SplitRunTest, AClosedWindowEndsTheSplitAfterTheSegmentUnderWay)
{
    const SplitPlan plan = Plan(1, true);
    auto owner = ui::NewWindow<Owner>();
    ExportRun run(owner.get(), {});
    // Closing the owner from the yield ends the run after the segment under way, which is still
    // written whole.
    run.SetYield([&owner] { owner->Close(); });
    std::vector<std::string> written;
    EXPECT_TRUE(Write(run, plan, &written).IsStopped());
    EXPECT_EQ(written, std::vector<std::string>{"clip_1.mp4"});
    EXPECT_EQ(Files(), std::vector<std::string>{"clip_1.mp4"});
    ASSERT_TRUE(testmovies::DecodeMovie(out + "/clip_1.mp4").opened);
}

} // namespace
