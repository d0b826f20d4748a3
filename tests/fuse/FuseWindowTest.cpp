/*
 * Tests the fuse window's interface, outside of running a fuse. This covers control layout, the
 * labels and button states that follow the clip count, and the ways clips are added: dropping,
 * passing files with AddSplitFiles, and the "+" button. It also covers removal and the selection
 * afterwards, drag reordering, cell painting, the preview player, the format popup, closing, and
 * the menu command that keeps one window. Each test opens a window through the fixture and drives
 * its controls. It compares Rows (the list's name cells) with Clips (the model's order), the label
 * texts, and the messages recorded by the scripted dialogs.
 */
#include "fuse/FuseFixture.h"

#include "core/App.h"
#include "core/FormatPopup.h"
#include "core/WindowFactories.h"
#include "fuse/FuseWindows.h"
#include "core/MenuBar1.h"
#include "platform/media/player/MoviePlayerView.h"
#include "platform/media/player/MoviePlayer.h"
#include "platform/ui/DragItem.h"
#include "platform/ui/GroupBox.h"
#include "platform/ui/PushButton.h"
#include "platform/ui/StaticText.h"

#include <QApplication>
#include <QImage>
#include <QTest>

using namespace fusetest;

namespace {

// kOneFailed is expected when one item of a batch fails and the rest are still added.
// kAddingFailed is expected when an item stops the batch.
const char* const kOneFailed = "An error occured when adding one of your movies. Please try again.";
const char* const kAddingFailed = "An error occurred when adding movies. Please try again.";

std::string Label(fuseClips& w, const char* name) { return w.Find<ui::StaticText>(name).Text(); }
bool Enabled(fuseClips& w, const char* name) { return w.Find<ui::Control>(name).Enabled(); }

class FuseWindowTest : public FuseTest {};

// Each place row gives a control's name, its kind, its left, top, width and height, the group it
// sits in, and its caption.
TEST_F(FuseWindowTest, OpensEmptyWithEveryControlInPlace)
{
    auto w = Open();
    EXPECT_EQ(w->Title(), "Fuse");
    EXPECT_EQ(w->Width(), 700);
    EXPECT_EQ(w->Height(), 530);
    EXPECT_FALSE(w->Resizable());
    EXPECT_EQ(w->MenuBar(), MenuBar1::Instance().get());

    const std::vector<windowtest::ControlPlace> places = {
        {"GroupBox2", "GroupBox", 272, 14, 408, 95, "", "Fuse Information"},
        {"totalClips", "StaticText", 285, 38, 160, 20, "GroupBox2", "Total clips: 0"},
        {"movieLength", "StaticText", 285, 60, 160, 20, "GroupBox2", "Length: 00:00:00.00"},
        {"estSize", "StaticText", 285, 82, 160, 20, "GroupBox2", "Estimated size: 0 KB"},
        {"GroupBox1", "GroupBox", 272, 193, 408, 285, "", "Movie Viewer"},
        {"previewMovie", "MoviePlayer", 316, 223, 320, 240, "GroupBox1", ""},
        {"dropMovies", "Listbox", 20, 52, 240, 426, "", ""},
        {"StaticText4", "StaticText", 20, 14, 100, 20, "", "Clips to Fuse"},
        {"StaticText5", "StaticText", 20, 31, 240, 18, "", "Drop any clips you wish to fuse together below."},
        {"fuseButton", "PushButton", 590, 490, 90, 20, "", "Fuse"},
        {"BevelButton1", "BevelButton", 20, 488, 24, 22, "", "+"},
        {"BevelButton2", "BevelButton", 43, 488, 24, 22, "", "-"},
        {"PushButton1", "PushButton", 162, 490, 98, 20, "", "Remove All"},
        {"GroupBox3", "GroupBox", 272, 121, 408, 60, "", "Fuse Settings"},
        {"StaticText1", "StaticText", 285, 150, 52, 20, "GroupBox3", "Format:"},
        {"FormatPop", "FormatPopup", 342, 149, 229, 20, "GroupBox3", "QuickTime Movie"},
        {"ExportSettings", "PushButton", 583, 149, 84, 20, "GroupBox3", "Settings..."},
    };
    windowtest::ExpectControlPlaces(*w, places);
    EXPECT_TRUE(w->Find<ui::PushButton>("fuseButton").Default());
    EXPECT_FALSE(Enabled(*w, "fuseButton"));
    EXPECT_FALSE(Enabled(*w, "ExportSettings"));
    EXPECT_EQ(List(*w).ListCount(), 0);
    EXPECT_EQ(List(*w).DefaultRowHeight(), 40);
    EXPECT_EQ(List(*w).ColumnCount(), 2);
    // The list accepts any file type, and the "+" open dialog uses the same filter.
    EXPECT_EQ(List(*w).AcceptedFileTypes(), std::vector<std::string>{"special/any"});
    EXPECT_EQ(w->clips->GetClipCount(), -1);
    EXPECT_TRUE(dialogs->Shown().empty());
}

// One clip enables Settings but not Fuse, and two clips enable both. The length label uses 29 fps.
// With fractions not set, the empty length shows in frame form "00:00:00:00".
TEST_F(FuseWindowTest, StatesFollowTheNumberOfClips)
{
    auto w = Open();
    const auto a = Movie("a.mp4", testmovies::H264Aac(0.4));
    const auto b = Movie("b.mp4", testmovies::H264Aac(0.6));

    w->AddSplitFiles({a});
    EXPECT_EQ(Label(*w, "totalClips"), "Total clips: 1");
    EXPECT_FALSE(Enabled(*w, "fuseButton"));
    EXPECT_TRUE(Enabled(*w, "ExportSettings"));

    w->AddSplitFiles({b});
    EXPECT_EQ(Label(*w, "totalClips"), "Total clips: 2");
    EXPECT_TRUE(Enabled(*w, "fuseButton"));
    EXPECT_TRUE(Enabled(*w, "ExportSettings"));
    EXPECT_EQ(Label(*w, "movieLength"), "Length: " + Globals::calcLength(w->clips->GetTotalLength(), 29));
    EXPECT_EQ(Label(*w, "estSize"), "Estimated size: " + Globals::calcSize(w->clips->GetTotalSize()));
    EXPECT_EQ(Rows(*w), (std::vector<std::string>{"a.mp4", "b.mp4"}));

    w->Find<ui::PushButton>("PushButton1").Push(); // Remove All
    EXPECT_EQ(Label(*w, "totalClips"), "Total clips: 0");
    EXPECT_EQ(Label(*w, "movieLength"), "Length: 00:00:00:00");
    EXPECT_EQ(Label(*w, "estSize"), "Estimated size: 0 KB");
    EXPECT_FALSE(Enabled(*w, "fuseButton"));
    EXPECT_FALSE(Enabled(*w, "ExportSettings"));
    EXPECT_TRUE(dialogs->MessageBoxes().empty());
}

// A 10 s clip and a 5 s clip at 10 fps give 15 s. Adding an empty list adds no clip but refreshes
// the labels, so the new fractions preference shows.
TEST_F(FuseWindowTest, TheTotalLengthOfTenAndFiveSecondsIsFifteenSeconds)
{
    auto w = Open();
    auto spec = testmovies::VideoOnly(10.0);
    spec.width = 64;
    spec.height = 48;
    spec.fps = 10;
    const auto ten = Movie("ten.mp4", spec);
    spec.seconds = 5.0;
    w->AddSplitFiles({ten, Movie("five.mp4", spec)});
    EXPECT_EQ(Label(*w, "movieLength"), "Length: 00:00:15:00");
    Preferences::SavePref("fractions", true);
    w->AddSplitFiles({});
    EXPECT_EQ(Label(*w, "movieLength"), "Length: 00:00:15.00");
}

// The rows come out as a, B, c, so the order ignores case. A folder among the items gives only one
// kOneFailed for the whole drop.
TEST_F(FuseWindowTest, DroppedFilesAreAddedInNameOrder)
{
    auto w = Open();
    Movie("c.mp4");
    Movie("a.mp4");
    Movie("B.mp4");
    // A folder among them does not open as a movie: one message, the
    // others are still added.
    ui::DragItem drop({ClipPath("c.mp4"), "", ClipPath("a.mp4"), dir_.filePath("home").toStdString(), ClipPath("B.mp4")});
    List(*w).Event_DropObject(drop, 0);
    EXPECT_EQ(Rows(*w), (std::vector<std::string>{"a.mp4", "B.mp4", "c.mp4"}));
    EXPECT_EQ(dialogs->MessageBoxes(), std::vector<std::string>{kOneFailed});

    // An item whose folder is gone stops the drop: what came before it is
    // in the model but not yet shown.
    ui::DragItem gone({ClipPath("a.mp4"), "/no/such/folder/z.mp4"});
    List(*w).Event_DropObject(gone, 0);
    EXPECT_EQ(dialogs->MessageBoxes().back(), kAddingFailed);
    EXPECT_EQ(Clips(*w), (std::vector<std::string>{"a.mp4", "B.mp4", "c.mp4", "a.mp4"}));
    EXPECT_EQ(Rows(*w).size(), 3u);
}

// The files were created as 3, 1, 2, and the rows follow the order they are passed in. A missing
// file gives kOneFailed and the others are still added.
TEST_F(FuseWindowTest, HandedOverFilesKeepTheirOrder)
{
    auto w = Open();
    const auto f3 = Movie("03.mp4"), f1 = Movie("01.mp4"), f2 = Movie("02.mp4");
    w->AddSplitFiles({f1, f2, f3, Clip("missing.mp4")});
    EXPECT_EQ(Rows(*w), (std::vector<std::string>{"01.mp4", "02.mp4", "03.mp4"}));
    EXPECT_EQ(dialogs->MessageBoxes(), std::vector<std::string>{kOneFailed});

    // f3 goes into the model as index 3, and the empty item stops the batch before the rows are
    // rebuilt.
    w->AddSplitFiles({f3, ui::FolderItem()});
    EXPECT_EQ(dialogs->MessageBoxes().back(), kAddingFailed);
    EXPECT_EQ(w->clips->GetClipCount(), 3);
    EXPECT_EQ(Rows(*w).size(), 3u);
}

// Three pushes are answered Cancel, the movie, and Home. Only the folder gives a message, the
// single-movie one, and only a.mp4 is listed.
TEST_F(FuseWindowTest, PlusAsksForOneMovie)
{
    auto w = Open();
    Movie("a.mp4");
    auto& plus = w->Find<ui::PushButton>("BevelButton1");

    dialogs->Answer(std::nullopt);
    plus.Push();
    dialogs->Answer(ClipPath("a.mp4").c_str());
    plus.Push();
    dialogs->Answer(Home().c_str());
    plus.Push();

    EXPECT_EQ(Rows(*w), std::vector<std::string>{"a.mp4"});
    EXPECT_EQ(dialogs->Shown(0).kind, ScriptedDialogs::Kind::OpenFile);
    EXPECT_EQ(dialogs->Shown(0).text, "special/any");
    EXPECT_EQ(dialogs->MessageBoxes(),
              std::vector<std::string>{"An error occurred while adding your movie. Please try again."});
}

// After a removal the row above the first removed row is selected, and never a row below 0.
// Removing {2} selects 1, removing {0, 2} selects 0, and emptying the list leaves -1. With nothing
// selected nothing is removed, yet row 0 ends up selected.
TEST_F(FuseWindowTest, RemovingSelectsTheRowAbove)
{
    struct Case {
        int clips;
        std::vector<int> selected;
        Qt::Key key;  // Qt::Key_unknown: the "-" button
        std::vector<std::string> left;
        int listIndex;
    };
    // Backspace is the Delete key of the Mac keyboard; the forward Delete
    // key, where users of this desktop remove a list item, does the same.
    const Case cases[] = {
        {3, {1}, Qt::Key_unknown, {"0.mp4", "2.mp4"}, 0},
        {3, {0}, Qt::Key_unknown, {"1.mp4", "2.mp4"}, 0},
        {3, {2}, Qt::Key_Backspace, {"0.mp4", "1.mp4"}, 1},
        {4, {0, 2}, Qt::Key_Backspace, {"1.mp4", "3.mp4"}, 0},
        {4, {0, 2}, Qt::Key_Delete, {"1.mp4", "3.mp4"}, 0},
        {3, {1}, Qt::Key_Delete, {"0.mp4", "2.mp4"}, 0},
        {3, {}, Qt::Key_unknown, {"0.mp4", "1.mp4", "2.mp4"}, 0},
        {1, {0}, Qt::Key_Backspace, {}, -1},
    };
    std::vector<ui::FolderItem> files;
    for (int i = 0; i < 4; ++i)
        files.push_back(Movie(std::to_string(i) + ".mp4"));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.clips << " clips, " << c.selected.size() << " selected");
        auto w = Open();
        w->AddSplitFiles({files.begin(), files.begin() + c.clips});
        auto& list = List(*w);
        // This clears any selection left by adding, so that only the case's rows are selected.
        list.SetListIndex(-1);
        for (int r : c.selected)
            list.SetSelected(r, true);
        if (c.key != Qt::Key_unknown)
            QTest::keyClick(list.Widget(), c.key);
        else
            w->Find<ui::PushButton>("BevelButton2").Push();
        EXPECT_EQ(Clips(*w), c.left);
        EXPECT_EQ(Rows(*w), c.left);
        EXPECT_EQ(list.ListIndex(), c.listIndex);
        EXPECT_EQ(list.SelCount(), c.listIndex < 0 ? 0 : 1);
        w->Close();
    }
    EXPECT_TRUE(dialogs->MessageBoxes().empty());
}

// Keys other than removal keys are not handled (Event_KeyDown returns false) and remove nothing;
// one of them is a control character.
TEST_F(FuseWindowTest, OtherKeysReachTheList)
{
    auto w = Open();
    w->AddSplitFiles({Movie("a.mp4")});
    List(*w).SetListIndex(0);
    EXPECT_FALSE(List(*w).Event_KeyDown("a"));
    EXPECT_FALSE(List(*w).Event_KeyDown(std::string(1, char(30))));
    EXPECT_EQ(w->clips->GetClipCount(), 0);
}

// Tab and Shift+Tab leave the list for the window's next focus stop; they
// do not walk through the list's cells, so the selection stays as it was.
TEST_F(FuseWindowTest, TabMovesTheFocusOnAndKeepsTheSelection)
{
    // Tab handling needs a really active window, so the test waits up to 60 s for the activation.
    auto w = Open();
    w->AddSplitFiles({Movie("a.mp4"), Movie("b.mp4")});
    auto& list = List(*w);
    w->Widget()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w->Widget(), 60000));
    struct Key {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    const Key keys[] = {{"Tab", Qt::Key_Tab, Qt::NoModifier}, {"Shift+Tab", Qt::Key_Backtab, Qt::ShiftModifier}};
    for (const auto& [name, key, modifiers] : keys) {
        SCOPED_TRACE(name);
        list.SetListIndex(0);
        list.SetFocus();
        ASSERT_TRUE(list.HasFocus());
        // The key is sent to whichever widget has focus, the way a real key press arrives.
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
        EXPECT_FALSE(list.HasFocus());
        EXPECT_EQ(QApplication::activeWindow(), w->Widget()) << "the focus stays in the window";
        // A second press: a walk through the cells would reach the next row.
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
        // If Tab walked through the cells, the second press would have moved the selection off row
        // 0.
        EXPECT_EQ(list.ListIndex(), 0);
        EXPECT_EQ(list.SelCount(), 1);
    }
}

// With row 0 selected, Event_DragReorderRows(2, -1) takes W out of the list and inserts it at 2 of
// X Y Z, giving X Y W Z. It returns false, so the list does not move the row itself.
TEST_F(FuseWindowTest, DraggingARowMovesItsClip)
{
    auto w = Open();
    std::vector<ui::FolderItem> files;
    for (const char* n : {"W.mp4", "X.mp4", "Y.mp4", "Z.mp4"})
        files.push_back(Movie(n));
    w->AddSplitFiles(files);

    List(*w).SetListIndex(0);
    EXPECT_FALSE(List(*w).Event_DragReorderRows(2, -1));
    EXPECT_EQ(Clips(*w), (std::vector<std::string>{"X.mp4", "Y.mp4", "W.mp4", "Z.mp4"}));
    EXPECT_EQ(Rows(*w), Clips(*w));

    // A drag by the user: Z dropped in the gap before X.
    List(*w).SetListIndex(3);
    // DropRowsAt(0) with Z selected puts Z before X, giving Z X Y W.
    List(*w).DropRowsAt(0);
    EXPECT_EQ(Clips(*w), (std::vector<std::string>{"Z.mp4", "X.mp4", "Y.mp4", "W.mp4"}));
    EXPECT_EQ(Rows(*w), Clips(*w));

    // Two rows dragged below the last: only the first selected one moves,
    // and it goes where they were dropped.
    List(*w).SetListIndex(0);
    List(*w).SetSelected(2, true);
    // Rows 0 (Z) and 2 (Y) are selected. Only Z moves: taking it out leaves X Y W, and 4 is past
    // the end, so Z is appended, giving X Y W Z.
    List(*w).DropRowsAt(4);
    EXPECT_EQ(Clips(*w), (std::vector<std::string>{"X.mp4", "Y.mp4", "W.mp4", "Z.mp4"}));
    EXPECT_EQ(Rows(*w), Clips(*w));

    // Two rows dropped where the first of them is: no clip moves, and the
    // rows stay those of the clips (the list does not move them itself).
    List(*w).SetListIndex(0);
    List(*w).SetSelected(2, true);
    // Dropped at row 0, where X, the first selected row, already is.
    List(*w).DropRowsAt(0);
    EXPECT_EQ(Clips(*w), (std::vector<std::string>{"X.mp4", "Y.mp4", "W.mp4", "Z.mp4"}));
    EXPECT_EQ(Rows(*w), Clips(*w));
}

// The two a.mp4 clips have the same name but are different clips. After "+" adds b, no row is
// selected, even though row 1 was selected before.
TEST_F(FuseWindowTest, AnAddLeavesTheRowsAsARebuildWould)
{
    // Two clips of the same name from different folders, then a third: the
    // rows are the clips' names in list order with no row selected, and
    // the totals those of the three.
    QDir(dir_.path()).mkpath("other");
    const std::string other = dir_.filePath("other/a.mp4").toStdString();
    ASSERT_TRUE(testmovies::MakeMovie(other, testmovies::H264Aac(0.8)));
    auto w = Open();
    w->AddSplitFiles({Movie("a.mp4"), ui::FolderItem(other)});
    List(*w).SetListIndex(1);
    dialogs->Answer(Movie("b.mp4").AbsolutePath().c_str());
    w->Find<ui::PushButton>("BevelButton1").Push();
    EXPECT_EQ(Rows(*w), (std::vector<std::string>{"a.mp4", "a.mp4", "b.mp4"}));
    EXPECT_EQ(List(*w).SelCount(), 0);
    EXPECT_EQ(w->Find<ui::StaticText>("totalClips").Text(), "Total clips: 3");
    EXPECT_EQ(w->Find<ui::StaticText>("movieLength").Text(),
              "Length: " + Globals::calcLength(w->clips->GetTotalLength(), 29));

    // The first clip goes: the row that stays shows the other folder's clip.
    List(*w).SetListIndex(0);
    w->Find<ui::PushButton>("BevelButton2").Push();
    EXPECT_EQ(Rows(*w), (std::vector<std::string>{"a.mp4", "b.mp4"}));
    // Removing row 0 must take out the first clip, so the clip that remains at index 0 is the one
    // from the other folder.
    EXPECT_EQ(w->clips->GetClip(0)->path.AbsolutePath(), other);
    EXPECT_EQ(w->Find<ui::StaticText>("movieLength").Text(),
              "Length: " + Globals::calcLength(w->clips->GetTotalLength(), 29));
}

// In column 1, row 0 has the light tint, row 1 does not, and the selected row 2 is blue. Colours
// are sampled near the bottom-right corner, away from the text.
TEST_F(FuseWindowTest, RowsArePaintedWithThumbnailTintAndSelection)
{
    auto w = Open();
    std::vector<ui::FolderItem> files;
    for (int i = 0; i < 3; ++i)
        files.push_back(Movie(std::to_string(i) + ".mp4"));
    w->AddSplitFiles(files);
    auto& list = List(*w);
    list.SetListIndex(2);

    const QColor tint(237, 243, 254), blue(0x3D, 0x80, 0xDF);
    // Column 1 away from the text: the background alone.
    auto background = [&](int row) {
        const QImage c = list.RenderCell(row, 1);
        return c.pixelColor(c.width() - 3, c.height() - 2);
    };
    EXPECT_EQ(background(0), tint);
    EXPECT_NE(background(1), tint);
    EXPECT_EQ(background(2), blue);

    // Column 0: the thumbnail at (2, 3), 45 x 34.
    const QImage cell = list.RenderCell(1, 0);
    const QImage& thumb = w->clips->GetClip(1)->preview->Image();
    // The thumbnail is drawn at (2, 3), so cell pixel (22, 20) is thumbnail pixel (20, 17). The
    // thumbnail ends at x = 47 and y = 37, so (48, 38) and (49, 39) are both background.
    EXPECT_EQ(cell.pixelColor(2 + 20, 3 + 17), thumb.pixelColor(20, 17));
    EXPECT_EQ(cell.pixelColor(48, 38), cell.pixelColor(49, 39)); // beside it, the background

    // The name in white on the selected row.
    const QImage text = list.RenderCell(2, 1);
    bool white = false;
    for (int y = 0; y < text.height() && !white; ++y)
        for (int x = 0; x < 170 && !white; ++x)
            white = text.pixelColor(x, y) == QColor(Qt::white);
    EXPECT_TRUE(white);
}

// The player fits each movie into the 320 x 240 box at (316, 223), centred and never scaled up.
// 640 x 480 fills the box. 480 x 640 becomes 180 x 240 at left 316 + 70 = 386. 160 x 120 stays
// that size at (316 + 80, 223 + 60) = (396, 283).
TEST_F(FuseWindowTest, DoubleClickPlaysTheClipFittedInTheViewer)
{
    struct Case {
        int w, h;
        int left, top, width, height;
    };
    const Case cases[] = {
        {640, 480, 316, 223, 320, 240},
        {480, 640, 386, 223, 180, 240},
        {160, 120, 396, 283, 160, 120},
    };
    auto w = Open();
    for (const Case& c : cases) {
        auto spec = testmovies::VideoOnly(0.2);
        spec.width = c.w;
        spec.height = c.h;
        w->AddSplitFiles({Movie(std::to_string(c.w) + "x" + std::to_string(c.h) + ".mp4", spec)});
    }
    auto& player = w->Find<media::MoviePlayer>("previewMovie");
    int plays = 0;
    // Counts plays, so each double-click must start exactly one.
    player.PlayEvent.Bind([&] { ++plays; });
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        List(*w).SetListIndex(int(i));
        List(*w).Event_DoubleClick();
        ASSERT_TRUE(player.Movie());
        EXPECT_EQ(player.Movie()->MovieWidth(), c.w);
        EXPECT_EQ(plays, int(i) + 1);
        player.Stop();
        EXPECT_EQ(player.Left(), c.left);
        EXPECT_EQ(player.Top(), c.top);
        EXPECT_EQ(player.Width(), c.width);
        EXPECT_EQ(player.Height(), c.height);
        EXPECT_TRUE(player.Visible());
    }
}

// "Remove All" unloads the movie but leaves the player visible. "-" on the last clip unloads it
// and also hides the player.
TEST_F(FuseWindowTest, ThePlayerHidesWhenTheListEmptiesByRemoval)
{
    auto w = Open();
    auto& player = w->Find<media::MoviePlayer>("previewMovie");
    // "Remove All" clears the movie and keeps the player visible.
    w->AddSplitFiles({Movie("a.mp4")});
    List(*w).SetListIndex(0);
    List(*w).Event_DoubleClick();
    player.Stop();
    ASSERT_TRUE(player.Movie());
    w->Find<ui::PushButton>("PushButton1").Push();
    EXPECT_FALSE(player.Movie());
    EXPECT_TRUE(player.Visible());

    // Removing the last clip clears the movie and hides the player.
    w->AddSplitFiles({Clip("a.mp4")});
    List(*w).SetListIndex(0);
    List(*w).Event_DoubleClick();
    player.Stop();
    ASSERT_TRUE(player.Movie());
    w->Find<ui::PushButton>("BevelButton2").Push();
    EXPECT_FALSE(player.Movie());
    EXPECT_FALSE(player.Visible());

    // Without a selected row a double-click leaves the viewer as it was.
    w->AddSplitFiles({Clip("a.mp4")});
    List(*w).SetListIndex(-1);
    List(*w).Event_DoubleClick();
    EXPECT_FALSE(player.Visible());
}

// While the list is empty, format changes neither open an exporter nor show a message, and
// Settings stays disabled.
TEST_F(FuseWindowTest, FormatChangesReopenTheExporterAndApplyTheSettingsRule)
{
    auto w = Open();
    auto& pop = w->Find<FormatPopup>("FormatPop");

    // Empty list: nothing happens, whatever the row.
    pop.SetListIndex(FormatRow("iPod"));
    pop.SetListIndex(FormatRow(kMissingFormat));
    EXPECT_FALSE(Enabled(*w, "ExportSettings"));
    EXPECT_TRUE(dialogs->MessageBoxes().empty());

    w->AddSplitFiles({Movie("a.mp4")});
    struct Case {
        const char* title;
        bool settings;
        bool opens;
    };
    const Case cases[] = {
        {"iPod", false, true},
        {"iPhone (Cellular)", true, true},
        {"iPhone", false, true},
        {"MPEG-4", true, true},
        {kMissingFormat, true, false},
    };
    // For each row the Settings button follows the case's flag. A row that opens must load the
    // component found by that row's FileType and Creator. The missing component gives the exporter
    // error instead.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        const size_t before = dialogs->MessageBoxes().size();
        pop.SetListIndex(FormatRow(c.title));
        EXPECT_EQ(Enabled(*w, "ExportSettings"), c.settings);
        if (c.opens) {
            EXPECT_EQ(dialogs->MessageBoxes().size(), before);
            EXPECT_EQ(w->qExporter.Component()->name, media::FindExportComponent(
                          Globals::ExporterTypes[FormatRow(c.title)].FileType,
                          Globals::ExporterTypes[FormatRow(c.title)].Creator)->name);
        } else {
            EXPECT_EQ(dialogs->MessageBoxes().back(), "Error: Couldn't open exporter. Try a different format.");
        }
    }
}

TEST_F(FuseWindowTest, ClosingForgetsTheWindowAndKeepsItsPlace)
{
    // The stored "left,top" decides where the window opens. Closing stores the moved place and the
    // chosen format's row number.
    Preferences::SavePref("Fuse Position", "40,60");
    auto w = Open();
    EXPECT_EQ(w->Left(), 40);
    EXPECT_EQ(w->Top(), 60);
    w->SetLeft(120);
    w->SetTop(80);
    w->Find<FormatPopup>("FormatPop").SetListIndex(FormatRow("MPEG-4"));
    EXPECT_TRUE(w->RunMenuHandler("FileClose").value_or(false));
    EXPECT_EQ(Globals::fuseWin, nullptr);
    EXPECT_EQ(Preferences::LoadPref("Fuse Position"), "120,80");
    EXPECT_EQ(Preferences::LoadPref("exportFormat"), std::to_string(FormatRow("MPEG-4")));
}

} // namespace

namespace {

// RegisterFuseWindows installs the factories that the menu command uses. A second command returns
// the window that is already open.
TEST_F(FuseWindowTest, FileFuseClipsKeepsOneWindow)
{
    RegisterFuseWindows();
    App app;
    app._FileFuseClips_Action();
    const auto first = Globals::fuseWin;
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->IsOpen());
    app._FileFuseClips_Action();
    EXPECT_EQ(Globals::fuseWin, first);

    // Closing clears the reference whichever window it holds; the next
    // command makes a new window.
    auto older = ui::NewWindow<fuseClips>();
    older->Close();
    EXPECT_EQ(Globals::fuseWin, nullptr);
    EXPECT_TRUE(first->IsOpen());
    app._FileFuseClips_Action();
    ASSERT_TRUE(Globals::fuseWin);
    EXPECT_NE(Globals::fuseWin, first);

    // Resets the factories so that later tests do not use them.
    WindowFactories::newFuse = nullptr;
    WindowFactories::showFuse = nullptr;
}

} // namespace

namespace {

// Settings opens one modal dialog, and the scripted false answer is used up by it.
TEST_F(FuseWindowTest, SettingsShowsTheExportersOwnDialog)
{
    auto w = Open();
    w->AddSplitFiles({Movie("a.mp4")});
    dialogs->Answer(false);
    w->Find<ui::PushButton>("ExportSettings").Push();
    ASSERT_EQ(dialogs->Shown().size(), 1u);
    EXPECT_EQ(dialogs->Shown(0).kind, ScriptedDialogs::Kind::Modal);
    EXPECT_EQ(dialogs->PendingAnswers(), 0u);
}

} // namespace
