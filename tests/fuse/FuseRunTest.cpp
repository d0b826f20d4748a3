/*
 * Tests a fuse run from the fuseClips window, started either through fuseMovie or by pushing the
 * Fuse button. Scripted dialogs answer the save panel with a path, or with nullopt for Cancel, and
 * record every message. The tests check the stored fuseSaveFolder, the folder revealed through the
 * desktop stub, and the progress sheet's final state. The output movie is checked by duration, by
 * audio, and by reading frame numbers drawn into the frames of the generated clips.
 */
#include "fuse/FuseFixture.h"

#include "core/FileTypes.h"
#include "core/FormatPopup.h"
#include "core/Progress.h"
#include "platform/media/source/EditableMovie.h"
#include "platform/ui/ProgressBar.h"
#include "platform/ui/PushButton.h"
#include "platform/ui/StaticText.h"

#include <filesystem>

using namespace fusetest;

namespace {

// The test expects this same text both for an empty list and for a list with one clip.
const char* const kOneClip =
    "You only have one movie selected to fuse. Add several movies if you want Corvantel to do something useful.";

class FuseRunTest : public FuseTest {
protected:
    // Three clips of different codecs and frame rates; every frame carries
    // its number, the clips starting at 0, 100 and 200.
    std::vector<ui::FolderItem> ThreeClips()
    {
        // a is a default H.264/AAC clip of 1 s numbered from 0. b is MPEG-TS with MPEG-2 video and
        // MP2 audio, 0.6 s, numbered from 100. c is Matroska with VP8 and FLAC at 10 fps, 0.8 s,
        // numbered from 200.
        auto a = testmovies::H264Aac(1.0);
        testmovies::MovieSpec b;
        b.container = "mpegts";
        b.videoEncoder = "mpeg2video";
        b.audioEncoder = "mp2";
        b.seconds = 0.6;
        b.firstFrame = 100;
        testmovies::MovieSpec c;
        c.container = "matroska";
        c.videoEncoder = "libvpx";
        c.audioEncoder = "flac";
        c.fps = 10;
        c.seconds = 0.8;
        c.firstFrame = 200;
        return {Movie("a.mp4", a), Movie("b.ts", b), Movie("c.mkv", c)};
    }

    // This goes through the button's own handler, while some tests call fuseMovie directly; both
    // paths are covered.
    void Fuse(fuseClips& w) { w.Find<ui::PushButton>("fuseButton").Push(); }
};

// Exactly two dialogs are shown, both messages, so the save panel never opens with fewer than two
// clips.
TEST_F(FuseRunTest, FewerThanTwoClipsOnlySaySo)
{
    auto w = Open();
    w->fuseMovie();
    w->AddSplitFiles({Movie("a.mp4")});
    w->fuseMovie();
    EXPECT_EQ(dialogs->MessageBoxes(), (std::vector<std::string>{kOneClip, kOneClip}));
    EXPECT_EQ(dialogs->Shown().size(), 2u);
}

// An empty folder starts the panel in Home, an existing folder starts it there, and a missing
// folder gives an empty initial directory. Each case answers Cancel.
TEST_F(FuseRunTest, TheSaveDialogOpensWhereTheLastMovieWent)
{
    auto w = Open();
    w->AddSplitFiles({Movie("a.mp4"), Movie("b.mp4")});
    QDir(QString::fromStdString(Home())).mkpath("Documents/Fused");
    const std::string fused = Home() + "/Documents/Fused";

    struct Case {
        std::string stored;
        std::string initial;
    };
    const Case cases[] = {
        {"", Home()},
        {fused, fused},
        {"/no/such/folder", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        Preferences::SavePref("fuseSaveFolder", c.stored);
        dialogs->Answer(std::nullopt);
        w->fuseMovie();
        const auto& save = dialogs->Shown().back();
        ASSERT_EQ(save.kind, ScriptedDialogs::Kind::SaveFile);
        EXPECT_EQ(save.save.InitialDirectory, c.initial);
        EXPECT_EQ(save.save.PromptText, "Select a location for fused movie");
        EXPECT_EQ(save.save.SuggestedFileName, "Corvantel Fused Movie.mov");
        EXPECT_EQ(save.save.Title, "Save Fused Movie");
        EXPECT_EQ(save.save.Filter, FileTypes::SpecialAny().ToString());
        // Cancelled: nothing stored, created or shown.
        EXPECT_EQ(Preferences::LoadPref("fuseSaveFolder"), c.stored);
    }
    EXPECT_TRUE(dialogs->MessageBoxes().empty());
    EXPECT_EQ(Globals::progressWin, nullptr);
}

// The first installed Matroska exporter is used. Its format row has an empty Extension, so "mkv"
// must come from the exporter that the row opens. The missing component has no exporter, so the
// name ends in a bare dot.
TEST_F(FuseRunTest, AnEnumeratedFormatSuggestsItsExportersExtension)
{
    auto w = Open();
    w->AddSplitFiles({Movie("a.mp4"), Movie("b.mp4")});
    // Matroska is not among the fixed rows: its row has no extension of its
    // own, and the exporter that the row opens gives "mkv".
    std::string matroska;
    for (const auto& c : media::InstalledExportComponents())
        if (c.muxer == "matroska" && matroska.empty())
            matroska = c.name;
    ASSERT_FALSE(matroska.empty());
    ASSERT_EQ(Globals::ExporterTypes.at(size_t(FormatRow(matroska))).Extension, "");
    w->Find<FormatPopup>("FormatPop").SetListIndex(FormatRow(matroska));
    dialogs->Answer(std::nullopt);
    Fuse(*w);
    EXPECT_EQ(dialogs->Shown().back().save.SuggestedFileName, "Corvantel Fused Movie.mkv");

    w->Find<FormatPopup>("FormatPop").SetListIndex(FormatRow(kMissingFormat));
    dialogs->Answer(std::nullopt);
    w->fuseMovie();
    // No component open: no extension, the suggestion ends in the dot.
    EXPECT_EQ(dialogs->Shown().back().save.SuggestedFileName, "Corvantel Fused Movie.");
}

// The clips are added as b, c, a. Then row 2 (a) is dragged to row 0 to get list order a, b, c.
// This is done once per output format.
TEST_F(FuseRunTest, FusesClipsOfDifferentCodecsInListOrder)
{
    const auto clips = ThreeClips();
    for (const char* format : {"QuickTime Movie", "MPEG-4"}) {
        SCOPED_TRACE(format);
        auto w = Open();
        w->Find<FormatPopup>("FormatPop").SetListIndex(FormatRow(format));
        // Added as b, c, a and dragged into a, b, c.
        w->AddSplitFiles({clips[1], clips[2], clips[0]});
        List(*w).SetListIndex(2);
        List(*w).Event_DragReorderRows(0, -1);
        ASSERT_EQ(Clips(*w), (std::vector<std::string>{"a.mp4", "b.ts", "c.mkv"}));

        const std::string out = Home() + "/out " + format;
        Preferences::SavePref("showInFinder", true);
        dialogs->Answer(out.c_str());
        Fuse(*w);
        ASSERT_TRUE(dialogs->MessageBoxes().empty()) << dialogs->MessageBoxes().front();

        // The answer has no extension, and the file must exist under exactly that name.
        auto m = media::OpenAsMovie(out); // the name exactly as typed
        ASSERT_TRUE(m);
        EXPECT_NEAR(m->Duration(), 1.0 + 0.6 + 0.8, 0.1);
        EXPECT_TRUE(m->HasAudio());
        struct Probe {
            double at;
            int low, high;
        };
        // 1.3 s is 0.3 s into b. 2.0 s is 0.4 s into c, which at 10 fps is frame 204; the range
        // allows one frame either way.
        for (const Probe p : {Probe{0.5, 10, 14}, Probe{1.3, 105, 109}, Probe{2.0, 203, 205}}) {
            m->SetPosition(p.at);
            auto pic = m->Picture();
            ASSERT_TRUE(pic);
            const int n = testmovies::FrameNumberOf(*pic);
            EXPECT_GE(n, p.low) << "at " << p.at;
            EXPECT_LE(n, p.high) << "at " << p.at;
        }

        // The folder of the chosen path is stored and revealed. The progress sheet ends closed at
        // 100 of 100.
        EXPECT_EQ(Preferences::LoadPref("fuseSaveFolder"), Home());
        EXPECT_EQ(desktop.paths.back(), Home());
        ASSERT_TRUE(Globals::progressWin);
        EXPECT_FALSE(Globals::progressWin->IsOpen());
        EXPECT_EQ(Globals::progressWin->progressText->Text(), "Fusing...");
        EXPECT_EQ(Globals::progressWin->splitBar->Maximum(), 100);
        EXPECT_EQ(Globals::progressWin->splitBar->Value(), 100);
        EXPECT_EQ(Globals::progressWin->elapsedText->Text().rfind("Elapsed: ", 0), 0u);
        w->Close();
    }
    // One reveal for each of the two formats.
    EXPECT_EQ(desktop.paths.size(), 2u);
}

// A path in a missing folder fails before any sheet, yet its folder is still stored. A folder name
// containing \r and \t is not stored, so checkUpdates keeps "1". With no exporter, the error
// message appears while the sheet is open on this window, and the sheet closes after it, with
// nothing revealed.
TEST_F(FuseRunTest, FailuresAreReportedAndTheSheetCloses)
{
    auto w = Open();
    w->AddSplitFiles({Movie("a.mp4"), Movie("b.mp4")});

    // The folder cannot hold the movie: no sheet.
    dialogs->Answer("/no/such/folder/out.mov");
    w->fuseMovie();
    EXPECT_EQ(dialogs->MessageBoxes().back(), "Error: Could not create movie file. Check folder permissions and try again.");
    EXPECT_EQ(Preferences::LoadPref("fuseSaveFolder"), "/no/such/folder");
    EXPECT_EQ(Globals::progressWin, nullptr);

    // A folder whose name would set another preference is not remembered.
    Preferences::SavePref("checkUpdates", true);
    dialogs->Answer("/no/such/Movies\rcheckUpdates\t0/out.mov");
    Fuse(*w);
    EXPECT_EQ(Preferences::LoadPref("fuseSaveFolder"), "/no/such/folder");
    EXPECT_EQ(Preferences::LoadPref("checkUpdates"), "1");

    // No exporter for the format: the message shows while the sheet is
    // still up within the window, and the sheet closes after it.
    w->Find<FormatPopup>("FormatPop").SetListIndex(FormatRow(kMissingFormat));
    const std::string out = Home() + "/out.mov";
    dialogs->Answer(out.c_str());
    bool sheetUp = false;
    dialogs->onMessageBox = [&](const std::string&) {
        sheetUp = Globals::progressWin && Globals::progressWin->IsOpen() &&
                  Globals::progressWin->SheetParent() == w.get();
    };
    Fuse(*w);
    EXPECT_EQ(dialogs->MessageBoxes().back(), "Error saving movie: 1");
    EXPECT_EQ(dialogs->Shown().back().message.Explanation, "No export format is open.");
    EXPECT_TRUE(sheetUp);
    ASSERT_TRUE(Globals::progressWin);
    EXPECT_FALSE(Globals::progressWin->IsOpen());
    EXPECT_TRUE(desktop.paths.empty());
    dialogs->onMessageBox = nullptr;
}

// With no stored value, with "0", or with anything other than "1", nothing is revealed. The movie
// is written in every case.
TEST_F(FuseRunTest, TheFolderIsRevealedOnlyWhenShowInFinderIsOne)
{
    auto w = Open();
    w->AddSplitFiles({Movie("a.mp4", testmovies::VideoOnly(0.4)), Movie("b.mp4", testmovies::VideoOnly(0.4))});
    // First with no value stored (a fresh table), then "1" and "0".
    const struct { const char* stored; size_t reveals; } cases[] = {{nullptr, 0}, {"1", 1}, {"0", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "not stored");
        if (c.stored)
            Preferences::SavePref("showInFinder", c.stored);
        desktop.paths.clear();
        const std::string out = Home() + "/fused " + (c.stored ? c.stored : "none") + ".mov";
        dialogs->Answer(out.c_str());
        Fuse(*w);
        ASSERT_TRUE(dialogs->MessageBoxes().empty()) << dialogs->MessageBoxes().front();
        EXPECT_TRUE(std::filesystem::exists(out));
        EXPECT_EQ(desktop.paths.size(), c.reveals);
    }
}

// b is deleted after being listed. The run must report the clip by name and leave no output file.
TEST_F(FuseRunTest, AClipThatIsGoneEndsTheRunWithoutAPartialMovie)
{
    auto w = Open();
    w->AddSplitFiles({Movie("a.mp4"), Movie("b.mp4"), Movie("c.mp4")});
    std::filesystem::remove(ClipPath("b.mp4"));

    const std::string out = Home() + "/out.mov";
    dialogs->Answer(out.c_str());
    w->fuseMovie();
    EXPECT_EQ(dialogs->MessageBoxes(),
              std::vector<std::string>{"Error: Could not open the clip b.mp4. Check that the file is still there and try again."});
    EXPECT_FALSE(std::filesystem::exists(out));
    ASSERT_TRUE(Globals::progressWin);
    EXPECT_FALSE(Globals::progressWin->IsOpen());
}

// The output path is a.mp4 itself. The result is 0.8 + 0.6 = 1.4 s, and at 1.1 s, which is 0.3 s
// into b, the frame numbers come from b's 100 on.
TEST_F(FuseRunTest, TheMovieMayReplaceOneOfItsClips)
{
    auto w = Open();
    auto a = testmovies::H264Aac(0.8);
    auto b = testmovies::H264Aac(0.6);
    b.firstFrame = 100;
    w->AddSplitFiles({Movie("a.mp4", a), Movie("b.mp4", b)});

    dialogs->Answer(ClipPath("a.mp4").c_str());
    w->fuseMovie();
    ASSERT_TRUE(dialogs->MessageBoxes().empty()) << dialogs->MessageBoxes().front();
    auto m = media::OpenAsMovie(ClipPath("a.mp4"));
    ASSERT_TRUE(m);
    EXPECT_NEAR(m->Duration(), 1.4, 0.1);
    m->SetPosition(1.1);
    auto pic = m->Picture();
    ASSERT_TRUE(pic);
    EXPECT_GE(testmovies::FrameNumberOf(*pic), 100);
}

} // namespace
