// The Split button: the checks before anything is asked, the folder
// dialog, the files of each mode with the frames they hold, the questions
// before replacing, the sheet, failures, a run cut short, and what follows
// a split (the fuse window or the folder).
#include "split/SplitFixture.h"

#include "core/FormatPopup.h"
#include "core/Progress.h"
#include "core/WindowFactories.h"
#include "platform/ui/Application.h"
#include "platform/ui/CheckBox.h"
#include "platform/ui/EditField.h"
#include "platform/ui/PopupMenu.h"
#include "platform/ui/ProgressBar.h"
#include "platform/ui/StaticText.h"
#include "split/ClipListBox.h"
#include "split/TimelineCanvas.h"

#include <filesystem>
#include <optional>

using namespace splittest;

namespace fs = std::filesystem;

namespace {

const std::string kNoMovie = "Error: You have not selected a movie to split";
const std::string kNoClips = "You have not specified any clips in your clip list.";

class SplitButtonTest : public SplitTest {
protected:
    SplitButtonTest() { fs::create_directories(out); }
    ~SplitButtonTest() override { WindowFactories::fuseSplitFiles = nullptr; }

    // A split window with "take.mp4" loaded: 3 s at 25 fps, a key frame
    // every 12 frames, B-frames; exported as MPEG-4, 1 s segments.
    std::shared_ptr<splitClip> OpenWithMovie()
    {
        testmovies::MovieSpec spec = testmovies::H264Aac(3.0);
        spec.bFrames = true;
        auto w = Open();
        Load(*w, Movie("take.mp4", spec));
        ChooseFormat(*w, "MPEG-4");
        // Not what an earlier window of the test left in the preferences.
        w->Find<ui::RadioButton>("RadioButton1").SetValue(true);
        Type(*w, "segmentTime", "1");
        w->Find<ui::PopupMenu>("unitPop").SetListIndex(1);
        Type(*w, "segmentNumber", "3");
        w->Find<ui::CheckBox>("splitAtKey").SetValue(false);
        w->Find<ui::CheckBox>("openInFuser").SetValue(false);
        return w;
    }

    static void ChooseFormat(splitClip& w, const std::string& title)
    {
        w.Find<FormatPopup>("FormatPop").SetListIndex(windowtest::FormatRow(title));
    }

    static void Type(splitClip& w, const char* field, const std::string& text)
    {
        w.Find<ui::EditField>(field).SetText(text);
    }

    // Marks a clip with the I and O keys at those times.
    static void MarkClip(splitClip& w, double start, double end)
    {
        auto& line = w.Find<TimelineCanvas>("timeline");
        line.SetPosition(start, false);
        w.Event_KeyDown("I");
        line.SetPosition(end, false);
        w.Event_KeyDown("O");
    }

    // Presses Split; the folder dialog chooses `folder` (none: cancelled)
    // and the question before replacing files, if any, is answered
    // `replace`.
    void SplitInto(splitClip& w, const std::optional<std::string>& folder,
                   std::optional<ui::MessageDialogChoice> replace = std::nullopt)
    {
        dialogs->Answer(folder);
        if (replace)
            dialogs->Answer(*replace);
        w.Find<ui::PushButton>("splitButton").Push();
        EXPECT_EQ(dialogs->PendingAnswers(), 0u);
    }
    void Split(splitClip& w, std::optional<ui::MessageDialogChoice> replace = std::nullopt)
    {
        SplitInto(w, out, replace);
    }

    size_t FolderDialogs() const
    {
        size_t n = 0;
        for (const auto& shown : dialogs->Shown())
            n += shown.kind == ScriptedDialogs::Kind::SelectFolder;
        return n;
    }

    std::vector<std::string> Out() const { return testmovies::FolderNames(out); }

    const std::string out = MoviePath("out");
};

TEST_F(SplitButtonTest, EachModeWritesNumberedFilesThatHoldTheirFramesOnce)
{
    enum class Mode { Length, Segments, Clips };
    const struct Case {
        const char* name;
        Mode mode;
        bool atKeyFrames;
        std::vector<std::vector<int>> frames; // first and last frame of each file
        std::vector<std::pair<double, double>> clips = {};
        // Start and stop points set with their Set buttons at these times,
        // and what their read-outs then show.
        struct Points {
            double start, stop;
            const char *startText, *stopText;
        };
        std::optional<Points> points = std::nullopt;
    } cases[] = {
        {"1 s segments", Mode::Length, false, {{0, 24}, {25, 49}, {50, 74}}},
        // The cuts at 1 s and 2 s move on to the key frames 36 and 60.
        {"1 s segments at key frames", Mode::Length, true, {{0, 35}, {36, 59}, {60, 74}}},
        {"3 equal segments", Mode::Segments, false, {{0, 24}, {25, 49}, {50, 74}}},
        {"clips 0.4-1.2 s and 2-2.8 s", Mode::Clips, false, {{10, 29}, {50, 69}}, {{0.4, 1.2}, {2.0, 2.8}}},
        // Marked where the pointer left the player, between frame starts:
        // each clip runs from the frame on the screen at its start mark to
        // the one before the frame on the screen at its end mark.
        {"clips marked between frame starts", Mode::Clips, false, {{10, 28}, {50, 68}}, {{0.43, 1.19}, {2.01, 2.79}}},
        // The start and stop points set at the same places cut the same
        // frames as the clip marked there with I and O.
        {"a clip marked between frame starts", Mode::Clips, false, {{10, 68}}, {{0.43, 2.79}}},
        {"points set between frame starts", Mode::Length, false, {{10, 34}, {35, 59}, {60, 68}}, {},
         Case::Points{0.43, 2.79, "00:00:00:10", "00:00:02:19"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(out);
        fs::create_directories(out);
        auto w = OpenWithMovie();
        if (c.mode == Mode::Segments)
            w->Find<ui::RadioButton>("RadioButton2").SetValue(true);
        for (const auto& [start, end] : c.clips)
            MarkClip(*w, start, end);
        if (c.points) {
            auto& line = w->Find<TimelineCanvas>("timeline");
            line.SetPosition(c.points->start, false);
            w->Find<ui::PushButton>("setSplitStart").Push();
            line.SetPosition(c.points->stop, false);
            w->Find<ui::PushButton>("setSplitEnd").Push();
            EXPECT_EQ(Text(*w, "startSplitText"), c.points->startText);
            EXPECT_EQ(Text(*w, "endSplitText"), c.points->stopText);
        }
        w->Find<ui::CheckBox>("splitAtKey").SetValue(c.atKeyFrames);
        Split(*w);
        ASSERT_TRUE(dialogs->MessageBoxes().empty()) << dialogs->MessageBoxes().front();

        // The root name is the movie's name; the separator "Nothing".
        std::vector<std::string> expected;
        for (size_t i = 1; i <= c.frames.size(); ++i)
            expected.push_back("take" + std::to_string(i) + ".mp4");
        ASSERT_EQ(Out(), expected);
        for (size_t i = 0; i < expected.size(); ++i) {
            SCOPED_TRACE(expected[i]);
            const auto decoded = testmovies::DecodeMovie(out + "/" + expected[i]);
            ASSERT_TRUE(decoded.opened);
            EXPECT_EQ(decoded.errors, 0);
            ASSERT_FALSE(decoded.frames.empty());
            std::vector<int> frames;
            for (int n = c.frames[i][0]; n <= c.frames[i][1]; ++n)
                frames.push_back(n);
            EXPECT_EQ(decoded.frames, frames);
            EXPECT_NEAR(decoded.videoDuration, double(frames.size()) / 25, 0.001);
        }

        // The sheet counted 100 for each file, named the last, and closed.
        ASSERT_TRUE(Globals::progressWin);
        EXPECT_FALSE(Globals::progressWin->IsOpen());
        EXPECT_EQ(Globals::progressWin->splitBar->Maximum(), int(expected.size()) * 100);
        EXPECT_EQ(Globals::progressWin->progressText->Text(),
                  "Exporting clip " + std::to_string(expected.size()) + "...");
        w->Close();
    }
}

TEST_F(SplitButtonTest, WhatCannotBeSplitIsSaidBeforeTheFolderIsAsked)
{
    // No movie, and the clip-list mode without clips.
    auto w = Open();
    w->Find<ui::PushButton>("splitButton").Push();
    w->Find<ui::RadioButton>("RadioButton3").SetValue(true);
    w->Find<ui::PushButton>("splitButton").Push();
    EXPECT_EQ(dialogs->MessageBoxes(), (std::vector<std::string>{kNoMovie, kNoMovie}));
    w->Close();

    const struct Case {
        const char* name;
        std::function<void(splitClip&)> set;
        std::string message;
    } cases[] = {
        {"clip list without clips", [](splitClip& s) { s.Find<ui::RadioButton>("RadioButton3").SetValue(true); },
         kNoClips},
        {"segment length 0", [](splitClip& s) { Type(s, "segmentTime", "0"); },
         "Error: Enter a segment length greater than zero"},
        {"segment length empty", [](splitClip& s) { Type(s, "segmentTime", ""); },
         "Error: Enter a segment length greater than zero"},
        {"no segments",
         [](splitClip& s) {
             s.Find<ui::RadioButton>("RadioButton2").SetValue(true);
             Type(s, "segmentNumber", "0");
         },
         "Error: Enter a number of segments above zero"},
        {"a clip that starts past the movie's end", [](splitClip& s) { MarkClip(s, 3.0, 3.0); },
         "Error: Clip 1 starts after the end of the movie"},
        {"the format's exporter did not open",
         [](splitClip& s) { s.qExporter.OpenExporter("none", "none"); },
         "Error: Couldn't open exporter. Try a different format."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = OpenWithMovie();
        c.set(*s);
        const size_t before = dialogs->Shown().size();
        s->Find<ui::PushButton>("splitButton").Push();
        ASSERT_EQ(dialogs->Shown().size(), before + 1);
        EXPECT_EQ(dialogs->Shown().back().kind, ScriptedDialogs::Kind::MessageBox);
        EXPECT_EQ(dialogs->Shown().back().text, c.message);
        s->Close();
    }
    EXPECT_EQ(FolderDialogs(), 0u);
    EXPECT_TRUE(Out().empty());
    EXPECT_EQ(Globals::progressWin, nullptr);
}

TEST_F(SplitButtonTest, TheFolderDialogAsksForTheSegmentsLocationAndMayBeCancelled)
{
    auto w = OpenWithMovie();
    w->Find<ui::PopupMenu>("separatorPop").SetListIndex(2);
    SplitInto(*w, std::nullopt);
    ASSERT_EQ(FolderDialogs(), 1u);
    ASSERT_EQ(dialogs->Shown().back().kind, ScriptedDialogs::Kind::SelectFolder);
    const auto& folder = dialogs->Shown().back().folder;
    EXPECT_EQ(folder.ActionButtonCaption, "Save");
    EXPECT_EQ(folder.PromptText, "Select location for movie segments");
    EXPECT_EQ(folder.Title, "Save Segments");
    // The exporter has its separator and extension all the same.
    EXPECT_EQ(w->qExporter.sep, "_");
    EXPECT_EQ(w->qExporter.ext, "mp4");
    EXPECT_TRUE(Out().empty());
    EXPECT_EQ(Globals::progressWin, nullptr);
    EXPECT_TRUE(desktop.paths.empty());
}

TEST_F(SplitButtonTest, FilesOfTheNamesAreReplacedOnlyWhenTheUserSaysSo)
{
    auto w = OpenWithMovie();
    testmovies::WriteFile(out + "/take1.mp4", "earlier");
    testmovies::WriteFile(out + "/take3.mp4", "earlier");

    const size_t before = dialogs->Shown().size();
    Split(*w, ui::MessageDialogChoice::Cancel);
    ASSERT_EQ(dialogs->Shown().size(), before + 2);
    const auto& ask = dialogs->Shown().back().message;
    EXPECT_EQ(ask.Message, "2 files with the names of the new clips already exist in \"out\". Do you want to replace them?");
    EXPECT_EQ(ask.ActionButton.Caption, "Replace");
    EXPECT_EQ(ask.CancelButton.Caption, "Cancel");
    EXPECT_EQ(Out(), (std::vector<std::string>{"take1.mp4", "take3.mp4"}));
    EXPECT_EQ(fs::file_size(out + "/take1.mp4"), 7u); // "earlier"

    Split(*w, ui::MessageDialogChoice::Action);
    EXPECT_EQ(dialogs->Shown().size(), before + 4);
    EXPECT_TRUE(dialogs->MessageBoxes().empty());
    EXPECT_EQ(Out(), (std::vector<std::string>{"take1.mp4", "take2.mp4", "take3.mp4"}));
    for (const auto& name : Out())
        EXPECT_EQ(testmovies::DecodeMovie(out + "/" + name).frames.size(), 25u) << name;
}

// A picture sequence writes "take1_00001.png" ... for each clip: the name
// it is numbered after is never written, nothing of it goes to the fuse
// window, and a second split into the folder asks before it replaces the
// pictures, whose earlier sequence then goes whole.
TEST_F(SplitButtonTest, ImageSequencesWritePicturesThatASecondSplitAsksBeforeReplacing)
{
    auto w = OpenWithMovie();
    ChooseFormat(*w, "Image Sequence");
    MarkClip(*w, 0.4, 0.52);
    MarkClip(*w, 1.0, 1.12);
    std::vector<std::vector<ui::FolderItem>> handedOver;
    WindowFactories::fuseSplitFiles = [&](const std::vector<ui::FolderItem>& files) { handedOver.push_back(files); };
    const auto pictures = [](std::vector<std::pair<int, int>> clipsAndCounts) {
        std::vector<std::string> names;
        for (const auto& [clip, count] : clipsAndCounts)
            for (int n = 1; n <= count; ++n)
                names.push_back("take" + std::to_string(clip) + "_0000" + std::to_string(n) + ".png");
        return names;
    };
    const auto frameOf = [&](const std::string& name) {
        const auto decoded = testmovies::DecodeMovie(out + "/" + name);
        return decoded.frames.size() == 1 ? decoded.frames.front() : -1;
    };

    for (const bool openInFuser : {true, false}) {
        SCOPED_TRACE(openInFuser ? "handed over" : "not handed over");
        fs::remove_all(out);
        fs::create_directories(out);
        handedOver.clear();
        w->Find<ui::CheckBox>("openInFuser").SetValue(openInFuser);
        Split(*w);
        ASSERT_TRUE(dialogs->MessageBoxes().empty()) << dialogs->MessageBoxes().front();
        EXPECT_EQ(Out(), pictures({{1, 3}, {2, 3}}));
        EXPECT_EQ(frameOf("take1_00001.png"), 10);
        EXPECT_EQ(frameOf("take2_00003.png"), 27);
        // The fuse window opens with no picture to add.
        ASSERT_EQ(handedOver.size(), openInFuser ? 1u : 0u);
        if (openInFuser) {
            EXPECT_TRUE(handedOver.front().empty());
        }
    }

    // Into the same folder again: the question counts the pictures.
    const size_t before = dialogs->Shown().size();
    Split(*w, ui::MessageDialogChoice::Cancel);
    ASSERT_EQ(dialogs->Shown().size(), before + 2);
    EXPECT_EQ(dialogs->Shown().back().message.Message,
              "6 files with the names of the new clips already exist in \"out\". Do you want to replace them?");
    EXPECT_EQ(Out(), pictures({{1, 3}, {2, 3}}));

    // A shorter first clip replaces the whole earlier sequence; nothing is
    // left aside.
    w->Find<ClipListBox>("clips").Reset();
    MarkClip(*w, 0.48, 0.56);
    MarkClip(*w, 1.0, 1.12);
    Split(*w, ui::MessageDialogChoice::Action);
    ASSERT_TRUE(dialogs->MessageBoxes().empty()) << dialogs->MessageBoxes().front();
    EXPECT_EQ(Out(), pictures({{1, 2}, {2, 3}}));
    EXPECT_EQ(frameOf("take1_00001.png"), 12);
    EXPECT_EQ(frameOf("take1_00002.png"), 13);
}

TEST_F(SplitButtonTest, AFormatWithoutAnExtensionNamesTheFilesWithTheExportersOwn)
{
    // A row found among the installed exporters has no extension of its own.
    auto w = OpenWithMovie();
    ChooseFormat(*w, "Matroska");
    ASSERT_EQ(Globals::ExporterTypes[size_t(windowtest::FormatRow("Matroska"))].Extension, "");
    EXPECT_EQ(Text(*w, "rootPrev"), "Preview: take001.");
    Split(*w);
    ASSERT_TRUE(dialogs->MessageBoxes().empty()) << dialogs->MessageBoxes().front();
    ASSERT_EQ(Out(), (std::vector<std::string>{"take1.mkv", "take2.mkv", "take3.mkv"}));
    for (const auto& name : Out())
        EXPECT_EQ(testmovies::DecodeMovie(out + "/" + name).frames.size(), 25u) << name;
}

TEST_F(SplitButtonTest, TheSourceIsNeverReplaced)
{
    // "clip1.mp4" split into its own folder with the root name "clip" and
    // no separator would have its first file over it: refused, no question.
    auto w = Open();
    Load(*w, Movie("clip1.mp4"));
    ChooseFormat(*w, "MPEG-4");
    Type(*w, "segmentTime", "1");
    w->Find<ui::PopupMenu>("unitPop").SetListIndex(1);
    Type(*w, "RootName", "clip");
    const auto size = fs::file_size(MoviePath("clip1.mp4"));
    SplitInto(*w, fs::path(MoviePath("clip1.mp4")).parent_path().string());
    EXPECT_EQ(dialogs->MessageBoxes(),
              std::vector<std::string>{
                  "Error: The file clip1.mp4 would replace the movie you are splitting. Choose another folder or root name."});
    EXPECT_EQ(fs::file_size(MoviePath("clip1.mp4")), size);
    EXPECT_FALSE(fs::exists(MoviePath("clip2.mp4")));
    EXPECT_EQ(Globals::progressWin, nullptr);
}

TEST_F(SplitButtonTest, AFailureKeepsTheFilesBeforeItAndIsShownAfterTheSheetCloses)
{
    auto w = OpenWithMovie();
    Preferences::SavePref("showInFinder", "1");
    w->Find<ui::CheckBox>("openInFuser").SetValue(true);
    int handedOver = 0;
    WindowFactories::fuseSplitFiles = [&](const std::vector<ui::FolderItem>&) { ++handedOver; };
    // A folder where the second file should go: it cannot be created.
    fs::create_directory(out + "/take2.mp4");
    bool sheetOpen = true;
    dialogs->onMessageBox = [&](const std::string&) { sheetOpen = Globals::progressWin && Globals::progressWin->IsOpen(); };

    Split(*w, ui::MessageDialogChoice::Action); // replace "take2.mp4"
    EXPECT_EQ(dialogs->MessageBoxes(), std::vector<std::string>{"Error: The movie file could not be created"});
    EXPECT_FALSE(sheetOpen);
    EXPECT_EQ(Out(), (std::vector<std::string>{"take1.mp4", "take2.mp4"}));
    EXPECT_EQ(testmovies::DecodeMovie(out + "/take1.mp4").frames.size(), 25u);
    EXPECT_EQ(handedOver, 0);
    EXPECT_TRUE(desktop.paths.empty());
    dialogs->onMessageBox = nullptr;
}

// An export the format refuses: the message is the number the user always
// read, and beneath it what went wrong, in words; nothing is written.
TEST_F(SplitButtonTest, AFailedExportShowsItsCauseBeneathTheMessage)
{
    auto w = OpenWithMovie(); // 160 x 120
    ChooseFormat(*w, "raw H.261");
    Split(*w);
    ASSERT_EQ(dialogs->MessageBoxes(), std::vector<std::string>{"Error saving movie: 6"});
    EXPECT_EQ(dialogs->Shown().back().message.Explanation,
              "The encoder refused the picture size 160 x 120; this format takes 176 x 144 or 352 x 288.");
    EXPECT_TRUE(Out().empty());
}

TEST_F(SplitButtonTest, AfterASplitTheFilesGoToAFuseWindowOrTheFolderOpens)
{
    auto w = OpenWithMovie();
    std::vector<std::vector<std::string>> handedOver;
    WindowFactories::fuseSplitFiles = [&](const std::vector<ui::FolderItem>& files) {
        std::vector<std::string> names;
        for (const auto& f : files)
            names.push_back(f.AbsolutePath());
        handedOver.push_back(names);
    };
    const std::vector<std::string> written = {out + "/take1.mp4", out + "/take2.mp4", out + "/take3.mp4"};

    const struct Case {
        bool openInFuser;
        const char* showInFinder; // null: not set
        size_t handOvers;
        size_t reveals;
    } cases[] = {
        {true, "1", 1, 0}, {false, "1", 0, 1}, {false, "0", 0, 0}, {false, nullptr, 0, 0}, {true, nullptr, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.openInFuser ? "fuse window, " : "no fuse window, ") +
                     (c.showInFinder ? c.showInFinder : "not set"));
        Preferences::SavePref("showInFinder", c.showInFinder ? c.showInFinder : "");
        w->Find<ui::CheckBox>("openInFuser").SetValue(c.openInFuser);
        handedOver.clear();
        desktop.paths.clear();
        fs::remove_all(out);
        fs::create_directories(out);
        Split(*w);
        ASSERT_TRUE(dialogs->MessageBoxes().empty()) << dialogs->MessageBoxes().front();
        ASSERT_EQ(handedOver.size(), c.handOvers);
        if (c.handOvers) {
            EXPECT_EQ(handedOver.front(), written);
        }
        ASSERT_EQ(desktop.paths.size(), c.reveals);
        if (c.reveals) {
            EXPECT_EQ(desktop.paths.front(), out);
        }
    }
}

TEST_F(SplitButtonTest, AClosedWindowOrAQuitEndsTheRunWithWholeFilesOnly)
{
    // The window closes while the second file is exported: that file is
    // finished, no more follow and nothing is shown or handed over.
    {
        auto w = OpenWithMovie();
        w->Find<ui::CheckBox>("openInFuser").SetValue(true);
        int handedOver = 0;
        WindowFactories::fuseSplitFiles = [&](const std::vector<ui::FolderItem>&) { ++handedOver; };
        splitClip* window = w.get();
        w->qExporter.SetYield([window] {
            if (window->qExporter.whatIndex == 1 && window->IsOpen())
                window->Close();
        });
        Split(*w);
        EXPECT_TRUE(dialogs->MessageBoxes().empty());
        EXPECT_EQ(Out(), (std::vector<std::string>{"take1.mp4", "take2.mp4"}));
        EXPECT_EQ(testmovies::DecodeMovie(out + "/take2.mp4").frames.size(), 25u);
        EXPECT_EQ(handedOver, 0);
        EXPECT_FALSE(Globals::progressWin->IsOpen());
    }
    fs::remove_all(out);
    fs::create_directories(out);
    // A quit stops the export under way; nothing of that file stays.
    {
        ui::Application app;
        auto w = OpenWithMovie();
        w->qExporter.SetYield([&app, &w] {
            if (w->qExporter.whatIndex == 1 && !app.Ended())
                app.Quit();
        });
        Split(*w);
        EXPECT_TRUE(dialogs->MessageBoxes().empty());
        EXPECT_EQ(Out(), std::vector<std::string>{"take1.mp4"});
        EXPECT_FALSE(w->IsOpen());
    }
}

// The count on the length line is the number of files Split writes: key
// frames that leave segments empty, a count above the frames in the span,
// a start point after the stop point (nothing, and Split is disabled).
TEST_F(SplitButtonTest, TheLengthLineCountsTheFilesSplitWrites)
{
    // 0.4 s at 25 fps: 10 frames, key frames at 0, 0.12, 0.24 and 0.36 s.
    testmovies::MovieSpec spec = testmovies::H264Aac(0.4);
    spec.gop = 3;
    const ui::FolderItem movie = Movie("take.mp4", spec);
    const auto code = [](double seconds) { return Globals::calcLength(seconds, 25); };
    const struct Case {
        const char* name;
        bool equal;  // equal segments, else segments of a length in frames
        const char* value;
        bool atKeyFrames;
        bool startAfterStop;
        std::string line;
        size_t files;
    } cases[] = {
        {"4 equal segments", true, "4", false, false, "Length: " + code(0.1), 4},
        {"more segments than frames", true, "99999999", false, false, "Length: " + code(0.04) + " (10 segments)", 10},
        // Cuts at 0.08, 0.16, 0.24 and 0.32 s move to 0.12, 0.24, 0.24 and
        // 0.36 s: one segment is left empty.
        {"5 equal segments at key frames", true, "5", true, false, "Length: " + code(0.1) + " (4 segments)", 4},
        {"1-frame segments at key frames", false, "1", true, false, "Length: " + code(0.04) + " (4 segments)", 4},
        {"start after stop", true, "2", false, true, "Length: none (the start point lies after the stop point)", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(out);
        fs::create_directories(out);
        auto w = Open();
        Load(*w, movie);
        ChooseFormat(*w, "MPEG-4");
        w->Find<ui::CheckBox>("openInFuser").SetValue(false);
        w->Find<ui::CheckBox>("splitAtKey").SetValue(c.atKeyFrames);
        w->Find<ui::RadioButton>(c.equal ? "RadioButton2" : "RadioButton1").SetValue(true);
        w->Find<ui::PopupMenu>("unitPop").SetListIndex(0);
        Type(*w, c.equal ? "segmentNumber" : "segmentTime", c.value);
        if (c.startAfterStop) {
            auto& line = w->Find<TimelineCanvas>("timeline");
            line.SetPosition(0.1, false);
            w->Find<ui::PushButton>("setSplitEnd").Push();
            line.SetPosition(0.3, false);
            w->Find<ui::PushButton>("setSplitStart").Push();
        }
        EXPECT_EQ(Text(*w, "segmentLength"), c.line);
        EXPECT_EQ(Enabled(*w, "splitButton"), c.files > 0);
        if (c.files > 0) {
            Split(*w);
            EXPECT_TRUE(dialogs->MessageBoxes().empty());
        }
        EXPECT_EQ(Out().size(), c.files);
        w->Close();
    }
}

} // namespace
