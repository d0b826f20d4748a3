// The split window at work: loading movies, the length line, playing and
// the position, stepping, the keys, marking clips and the clip-list file.
#include "split/SplitFixture.h"

#include "core/FileTypes.h"
#include "platform/media/source/Movie.h"
#include "platform/media/player/MoviePlayerView.h"
#include "platform/ui/CheckBox.h"
#include "platform/ui/DragItem.h"
#include "platform/ui/EditField.h"
#include "platform/ui/FileSystem.h"
#include "platform/ui/GroupBox.h"
#include "platform/ui/PopupMenu.h"
#include "platform/ui/StaticText.h"
#include "split/ClipListBox.h"
#include "split/SmartPlayer.h"
#include "split/TimelineCanvas.h"
#include "support/PlayerTestSupport.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <fstream>
#include <sstream>

using namespace splittest;

namespace {

// The message every failed clip-list save is expected to raise, whether the file cannot be created
// or cannot be written.
const char* const kCannotWrite = "Could not create clip list file. Try saving in a different location.";

// Looks up the player and the clip list by their design names.
SmartPlayer& Player(splitClip& w) { return w.Find<SmartPlayer>("previewMovie"); }
ClipListBox& Clips(splitClip& w) { return w.Find<ClipListBox>("clips"); }

// Reads the whole file as bytes. A file that cannot be opened reads as an empty string, so the
// tests count the folder's files to tell a missing file from an empty one.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class SplitWindowTest : public SplitTest {};

// Loading a movie shows its name, size and length, fits the player to the picture and fills the
// split fields.
TEST_F(SplitWindowTest, LoadingFillsTheWindowFromTheMovie)
{
    auto w = Open();
    const auto movie = Movie("my.clip.mp4", testmovies::H264Aac(1.0));
    Load(*w, movie);

    EXPECT_FALSE(w->Find("dropText")->Visible());
    EXPECT_EQ(Player(*w).Movie()->Path(), movie.AbsolutePath());
    // The H264Aac test movie runs at 25 frames per second, so its 1 s length reads as 00:00:01:00
    // (hours:minutes:seconds:frames).
    EXPECT_EQ(w->GetFPS(), 25);
    EXPECT_EQ(Text(*w, "movieName"), "Name: my.clip.mp4");
    EXPECT_EQ(Text(*w, "movieDimensions"), "Dimensions: 160 x 120");
    EXPECT_EQ(Text(*w, "movieLength"), "Length: 00:00:01:00");
    // Whole kilobytes of the file (a small one: no thousands).
    const auto kilobytes = movie.Length() / 1024;
    // Below 1000 KB the size has no thousands separator, so plain std::to_string matches the shown
    // text.
    ASSERT_LT(kilobytes, 1000);
    EXPECT_EQ(Text(*w, "movieSize"), "Size: " + std::to_string(kilobytes) + " KB");
    // Only the last extension is dropped from "my.clip.mp4".
    EXPECT_EQ(Text(*w, "RootName"), "my.clip");
    EXPECT_EQ(Text(*w, "startSplitText"), "00:00:00:00");
    EXPECT_EQ(Text(*w, "endSplitText"), "00:00:01:00");
    // With the design setting of 1-second segments, a 1 s movie makes exactly 1 segment.
    EXPECT_EQ(Text(*w, "segmentLength"), "Length: 00:00:01:00 (1 segments)");
    EXPECT_TRUE(Enabled(*w, "ExportSettings"));
    EXPECT_TRUE(Enabled(*w, "splitButton"));

    // A 160 x 120 picture: the player and everything below it move up.
    const struct { const char* name; int left, top, width, height; } places[] = {
        {"previewMovie", 110, 24, 160, 136}, {"timeline", 24, 151, 332, 20}, {"revToFront", 30, 183, 30, 22},
        {"fwdToEnd", 173, 183, 30, 22},      {"posText", 265, 184, 85, 20},  {"GroupBox3", 20, 14, 340, 201},
        {"browseButton", 260, 227, 100, 20}, {"GroupBox2", 20, 259, 340, 148}, {"movieName", 30, 283, 320, 34},
        {"movieSize", 30, 381, 240, 20},
    };
    for (const auto& p : places) {
        const ui::Control* c = w->Find(p.name);
        EXPECT_EQ(c->Left(), p.left) << p.name;
        EXPECT_EQ(c->Top(), p.top) << p.name;
        EXPECT_EQ(c->Width(), p.width) << p.name;
        EXPECT_EQ(c->Height(), p.height) << p.name;
    }

    // Sound only: a player of no width in the box's middle.
    Load(*w, Movie("sound.m4a", testmovies::AudioOnly(1.0)));
    EXPECT_EQ(Player(*w).Left(), 190);
    EXPECT_EQ(Player(*w).Width(), 0);
    EXPECT_EQ(Player(*w).Height(), 16);
    EXPECT_EQ(Line(*w).Top(), 31);
    EXPECT_EQ(Text(*w, "RootName"), "sound");
}

// A drop loads a movie only when the drag's first item is a file. Browse with the dialog cancelled
// leaves the movie alone.
TEST_F(SplitWindowTest, DropsTakeTheFirstItemWhenItIsAFile)
{
    auto w = Open();
    const auto movie = Movie("a.mp4");
    auto& box = w->Find<ui::GroupBox>("GroupBox3");
    // "special/any" lets the box take files of any type.
    EXPECT_EQ(box.AcceptedFileTypes(), std::vector<std::string>{"special/any"});
    // The first item has an empty file field, so the drop is ignored even though the second item
    // names the movie.
    ui::DragItem noFile({"", movie.AbsolutePath()});
    box.Event_DropObject(noFile, 1);
    EXPECT_EQ(Player(*w).Movie(), nullptr);
    ui::DragItem withFile({movie.AbsolutePath(), ""});
    box.Event_DropObject(withFile, 1);
    ASSERT_NE(Player(*w).Movie(), nullptr);
    EXPECT_EQ(Text(*w, "movieName"), "Name: a.mp4");

    // Browse cancelled: nothing changes.
    dialogs->Answer(std::nullopt);
    w->Find<ui::PushButton>("browseButton").Push();
    // The browse dialog is shown with the same "special/any" filter.
    EXPECT_EQ(dialogs->Shown().back().text, "special/any");
    EXPECT_EQ(Text(*w, "movieName"), "Name: a.mp4");
}

// A damaged file raises kCannotOpen and leaves the earlier movie loaded and still splittable.
TEST_F(SplitWindowTest, AFileThatIsNoMovieKeepsTheMovieThatWasOpen)
{
    auto w = Open();
    const auto movie = Movie("a.mp4", testmovies::H264Aac(2.0));
    Load(*w, movie);
    // Adds one clip and starts playback, so the test can show what the failed load stops and what
    // it keeps.
    w->Find<ui::PushButton>("SetClipButton").Push();
    Player(*w).Play();
    ASSERT_TRUE(Player(*w).isPlaying);

    ASSERT_TRUE(testmovies::MakeDamagedFile(MoviePath("broken.mp4")));
    Load(*w, ui::FolderItem(MoviePath("broken.mp4")));
    EXPECT_EQ(dialogs->MessageBoxes(), std::vector<std::string>{kCannotOpen});
    // Playing stopped first; the movie, its texts and the clips stay.
    EXPECT_FALSE(Player(*w).isPlaying);
    EXPECT_EQ(Player(*w).Movie()->Path(), movie.AbsolutePath());
    EXPECT_EQ(Text(*w, "movieName"), "Name: a.mp4");
    EXPECT_EQ(Clips(*w).GetSegmentCount(), 0);
    // The window still splits the movie: the length line counts its segments.
    w->Find<ui::RadioButton>("RadioButton1").SetValue(true);
    Type(*w, "segmentTime", "1");
    EXPECT_EQ(Text(*w, "segmentLength"), "Length: 00:00:01:00 (2 segments)");
}

// Loading a second movie while the first plays stops playback and resets the position, the
// read-out and the indicator to zero.
TEST_F(SplitWindowTest, AMovieLoadedWhileAnotherPlaysStopsItAndStartsAtItsBeginning)
{
    auto w = Open();
    Load(*w, Movie("a.mp4", testmovies::H264Aac(2.0)));
    w->Find<ui::PushButton>("SetClipButton").Push();
    auto& player = Player(*w);
    player.Play();
    // Waits until the read-out has moved, so there is a running playback for the load to stop.
    ASSERT_TRUE(waitFor([&] { return Text(*w, "posText") != "00:00:00:00"; }));

    const auto second = Movie("b.mp4", testmovies::H264Aac(1.0));
    Load(*w, second);
    EXPECT_TRUE(dialogs->MessageBoxes().empty());
    EXPECT_FALSE(player.isPlaying);
    EXPECT_EQ(player.Movie()->Path(), second.AbsolutePath());
    // The stop's last report of the first movie does not outlive the load.
    EXPECT_EQ(player.Position(), 0);
    EXPECT_EQ(Text(*w, "posText"), "00:00:00:00");
    EXPECT_EQ(Line(*w).IndicatorLeft(), 0);
    EXPECT_EQ(Text(*w, "movieName"), "Name: b.mp4");
    EXPECT_EQ(Text(*w, "endSplitText"), "00:00:01:00");
    EXPECT_EQ(Clips(*w).GetSegmentCount(), -1);
    // Nothing more arrives from the first movie's playing.
    QTest::qWait(300);
    EXPECT_EQ(Text(*w, "posText"), "00:00:00:00");
    EXPECT_FALSE(player.isPlaying);
}

// The length line and the Split button follow the split mode, the unit, the typed length and the
// segment count.
TEST_F(SplitWindowTest, LengthLineFollowsModeLengthUnitAndCount)
{
    auto w = Open();
    // No movie: the length alone, at 29.97 frames per second.
    w->Find<ui::PopupMenu>("unitPop").SetListIndex(0);
    Type(*w, "segmentTime", "30");
    EXPECT_EQ(Text(*w, "segmentLength"), "Length: " + Globals::calcLength(30 / 29.97, 29.97));
    EXPECT_TRUE(Enabled(*w, "splitButton"));
    EXPECT_EQ(w->GetFPS(), 29.97);

    // 150 s of movie at one frame a second.
    testmovies::MovieSpec spec = testmovies::VideoOnly(150);
    spec.fps = 1;
    spec.width = 32;
    spec.height = 32;
    Load(*w, Movie("long.mp4", spec));
    ASSERT_EQ(w->GetFPS(), 1);
    // 150 s at 1 fps. Minute x 1 = 60 s, 150 / 60 = 2.5, so 3 segments. Hour x 2 exceeds the
    // movie, so the line shows 02:30 and 1 segment. Second x 30 gives 5 segments, and frame x 100
    // at 1 fps gives 100 s and 2 segments. The marker count is segments + 1 in each case.
    const struct { int unit; const char* length; const char* line; size_t markers; } cases[] = {
        {2, "1", "Length: 00:01:00:00 (3 segments)", 4},
        {3, "2", "Length: 00:02:30:00 (1 segments)", 2},
        {1, "30", "Length: 00:00:30:00 (5 segments)", 6},
        {0, "100", "Length: 00:01:40:00 (2 segments)", 3},
    };
    for (const auto& c : cases) {
        w->Find<ui::PopupMenu>("unitPop").SetListIndex(c.unit);
        Type(*w, "segmentTime", c.length);
        EXPECT_EQ(Text(*w, "segmentLength"), c.line);
        EXPECT_EQ(Line(*w).Splits().size(), c.markers) << c.line;
        EXPECT_TRUE(Enabled(*w, "splitButton"));
    }
    // A length below 1 disables Split and leaves the line.
    Type(*w, "segmentTime", "");
    EXPECT_FALSE(Enabled(*w, "splitButton"));
    EXPECT_EQ(Text(*w, "segmentLength"), "Length: 00:01:40:00 (2 segments)");
    // 150 / 5 = 30 segments.
    Type(*w, "segmentTime", "5");
    EXPECT_TRUE(Enabled(*w, "splitButton"));
    EXPECT_EQ(Text(*w, "segmentLength"), "Length: 00:00:05:00 (30 segments)");

    // Equal segments: the length of one, no count.
    w->Find<ui::RadioButton>("RadioButton2").SetValue(true);
    Type(*w, "segmentNumber", "3");
    EXPECT_EQ(Text(*w, "segmentLength"), "Length: 00:00:50:00");
    EXPECT_EQ(Line(*w).Splits().size(), 4u);
    // A count of 0 disables Split.
    Type(*w, "segmentNumber", "0");
    EXPECT_FALSE(Enabled(*w, "splitButton"));
    // In the equal-segments mode the split-point checkboxes, their texts and their Set buttons
    // stay enabled.
    for (const char* c : {"splitStartPoint", "splitEndPoint", "startSplitText", "endSplitText", "setSplitStart",
                          "setSplitEnd"})
        EXPECT_TRUE(Enabled(*w, c)) << c;

    // The clip list: its count; the split points do not apply.
    for (int i = 0; i < 3; ++i)
        w->Find<ui::PushButton>("SetClipButton").Push();
    EXPECT_TRUE(w->Find<ui::RadioButton>("RadioButton3").Value());
    EXPECT_EQ(Text(*w, "segmentLength"), "Length: Various (3 clips)");
    EXPECT_TRUE(Enabled(*w, "splitButton"));
    for (const char* c : {"splitStartPoint", "splitEndPoint", "startSplitText", "endSplitText", "setSplitStart",
                          "setSplitEnd"})
        EXPECT_FALSE(Enabled(*w, c)) << c;
    // Emptying the list gives "0 clips" and disables Split.
    Clips(*w).Reset();
    EXPECT_EQ(Text(*w, "segmentLength"), "Length: Various (0 clips)");
    EXPECT_FALSE(Enabled(*w, "splitButton"));
}

// A click or drag on the timeline moves the playhead while playback goes on.
TEST_F(SplitWindowTest, TheTimelineMovesThePlayerWithoutStoppingIt)
{
    auto w = Open();
    Load(*w, Movie("a.mp4", testmovies::H264Aac(3.0)));
    auto& player = Player(*w);
    player.Play();
    // Waits until playback is past 0.2 s, so the click's jump is measured against a running
    // player.
    ASSERT_TRUE(waitFor([&] { return player.Position() > 0.2; }));

    // A click on the bar, without moving, takes the player to its time.
    auto& line = Line(*w);
    // x 166 = 6 + 160 is the bar's midpoint (TimeAtPixel 166 gives 50 %), so half of 3 s is 1.5 s.
    // At 25 fps that is 1 s and 12.5 frames, shown as 01:12.
    QTest::mouseClick(line.Widget(), Qt::LeftButton, {}, QPoint(6 + 160, 8));
    EXPECT_TRUE(player.isPlaying);
    EXPECT_GE(player.Position(), 1.5);
    EXPECT_EQ(line.IndicatorLeft(), 160);
    EXPECT_EQ(Text(*w, "posText"), "00:00:01:12");

    // A press below the bar on the cut marker at 2 s jumps there.
    ASSERT_EQ(line.Splits().size(), 4u);
    const int x = line.Splits()[3].pixelStart + 2;
    QTest::mouseClick(line.Widget(), Qt::LeftButton, {}, QPoint(x, 16));
    EXPECT_TRUE(player.isPlaying);
    EXPECT_GE(player.Position(), 2.0);
    EXPECT_EQ(Text(*w, "posText"), "00:00:02:00");

    // Playing, the read-out follows the player; stopping writes it once more.
    ASSERT_TRUE(waitFor([&] { return Text(*w, "posText") > "00:00:02:05"; }));
    player.Stop();
    EXPECT_EQ(Text(*w, "posText"), Globals::calcLength(player.Position(), 25));
    // The indicator is truncated to whole pixels: position / duration x 320.
    EXPECT_EQ(line.IndicatorLeft(), int(player.Position() / 3 * 320));

    // Dragging along the bar scrubs.
    QTest::mousePress(line.Widget(), Qt::LeftButton, {}, QPoint(100, 6));
    QTest::mouseMove(line.Widget(), QPoint(166, 6));
    QTest::mouseRelease(line.Widget(), Qt::LeftButton, {}, QPoint(166, 6));
    EXPECT_DOUBLE_EQ(player.Position(), 1.5);
    EXPECT_EQ(Text(*w, "posText"), "00:00:01:12");
}

// A count far beyond the movie's frames, typed digit by digit while the
// movie plays: the read-out goes on moving between the digits and the
// player on playing after them, and the count is held to the frames there
// are, so no digit has the window plan a hundred million segments.
TEST_F(SplitWindowTest, AHugeSegmentCountKeepsTheWindowAnsweringWhileItPlays)
{
    // Typing "99999999" digit by digit into the count field while the movie plays.
    auto w = Open();
    // The window is shown so the key clicks reach the focused field's widget.
    w->Show();
    Load(*w, Movie("a.mp4", testmovies::H264Aac(3.0)));
    w->Find<ui::RadioButton>("RadioButton2").SetValue(true);
    auto& count = w->Find<ui::EditField>("segmentNumber");
    count.SetFocus();
    count.SetText("");
    auto& player = Player(*w);
    player.Play();
    ASSERT_TRUE(waitFor([&] { return Text(*w, "posText") != "00:00:00:00"; }));

    // After each digit, the read-out must change again, which shows the window keeps updating
    // between keystrokes.
    for (const char digit : std::string("99999999")) {
        const std::string shown = Text(*w, "posText");
        QTest::keyClick(count.Widget(), digit);
        ASSERT_TRUE(waitFor([&] { return Text(*w, "posText") != shown; })) << count.Text();
    }
    EXPECT_EQ(count.Text(), "99999999");
    EXPECT_TRUE(player.isPlaying);
    // 3 s at 25 frames a second: a segment a frame, and a marker for each
    // cut the bar can show.
    EXPECT_EQ(Text(*w, "segmentLength"), "Length: 00:00:00:01 (75 segments)");
    EXPECT_TRUE(Enabled(*w, "splitButton"));
    // One marker per cut plus the end gives at most 76 markers for 75 segments.
    EXPECT_LE(Line(*w).Splits().size(), 76u);
    const double before = player.Position();
    EXPECT_TRUE(waitFor([&] { return player.Position() > before; }));
}

// A 1 s movie at 25 fps. Stepping back at 0 stays at 0, and stepping forward at the end stays at
// the end, 00:00:01:00.
TEST_F(SplitWindowTest, StepsGoOneFrameAndStopAtTheMoviesEdges)
{
    auto w = Open();
    Load(*w, Movie("a.mp4", testmovies::H264Aac(1.0)));
    auto push = [&](const char* b) { w->Find<ui::PushButton>(b).Push(); };
    push("revButton");
    EXPECT_EQ(Text(*w, "posText"), "00:00:00:00");
    EXPECT_EQ(Player(*w).Position(), 0);
    const char* forward[] = {"00:00:00:01", "00:00:00:02", "00:00:00:03", "00:00:00:04", "00:00:00:05"};
    for (const char* code : forward) {
        push("fwdButton");
        EXPECT_EQ(Text(*w, "posText"), code);
    }
    push("revButton");
    EXPECT_EQ(Text(*w, "posText"), "00:00:00:04");
    push("fwdToEnd");
    EXPECT_EQ(Text(*w, "posText"), "00:00:01:00");
    push("fwdButton");
    EXPECT_EQ(Text(*w, "posText"), "00:00:01:00");
    EXPECT_EQ(Player(*w).Position(), Player(*w).Duration());
    push("revToFront");
    EXPECT_EQ(Player(*w).Position(), 0);
}

// I, O and Space act as window commands from the number fields and the clip list, while the
// root-name field takes them as text.
TEST_F(SplitWindowTest, KeysMarkClipsWhereverTheFocusIsButInTheRootName)
{
    auto w = Open();
    w->Show();
    Load(*w, Movie("a.mp4", testmovies::H264Aac(2.0)));
    auto& line = Line(*w);
    auto& digits = w->Find<ui::EditField>("segmentTime");
    auto& root = w->Find<ui::EditField>("RootName");

    // In a number field: I marks the start, O marks the end and adds the
    // clip, and the field keeps its text.
    digits.SetFocus();
    // 0.2 s x 25 fps = frame 5, and 0.6 s = frame 15, so the clip's length is 10 frames.
    line.SetPosition(0.2, false);
    QTest::keyClick(digits.Widget(), Qt::Key_I);
    EXPECT_EQ(Text(*w, "startText"), "00:00:00:05");
    line.SetPosition(0.6, false);
    QTest::keyClick(digits.Widget(), 'O');
    EXPECT_EQ(Text(*w, "endText"), "00:00:00:15");
    EXPECT_EQ(digits.Text(), "1");
    ASSERT_EQ(Clips(*w).ListCount(), 1);
    EXPECT_EQ(Clips(*w).Cell(0, 0), "00:00:00:05");
    EXPECT_EQ(Clips(*w).Cell(0, 1), "00:00:00:15");
    EXPECT_EQ(Clips(*w).Cell(0, 2), "00:00:00:10");
    // O chose the clip-list mode, whose button, line and markers follow.
    EXPECT_TRUE(w->Find<ui::RadioButton>("RadioButton3").Value());
    EXPECT_TRUE(Enabled(*w, "splitButton"));
    EXPECT_EQ(Text(*w, "segmentLength"), "Length: Various (1 clips)");
    // One clip gives 2 markers, its start and its end.
    EXPECT_EQ(line.Splits().size(), 2u);

    // Space plays and stops from the field.
    QTest::keyClick(digits.Widget(), Qt::Key_Space);
    EXPECT_TRUE(Player(*w).isPlaying);
    QTest::keyClick(digits.Widget(), Qt::Key_Space);
    EXPECT_FALSE(Player(*w).isPlaying);
    // Digits still go into the field.
    QTest::keyClick(digits.Widget(), Qt::Key_7);
    // The field already holds "1", so typing 7 gives "17".
    EXPECT_EQ(digits.Text(), "17");

    // From the clip list too.
    Clips(*w).SetFocus();
    // O from the list adds a second clip with the same marks.
    QTest::keyClick(Clips(*w).Widget(), Qt::Key_O);
    EXPECT_EQ(Clips(*w).ListCount(), 2);

    // The root name takes them as typing.
    root.SetFocus();
    root.SetText("clip");
    QTest::keyClick(root.Widget(), Qt::Key_I);
    QTest::keyClick(root.Widget(), Qt::Key_Space);
    QTest::keyClick(root.Widget(), Qt::Key_O);
    // In the root name the keys are typed as letters and a space: "clip" + "i" + " " + "o". No
    // clip is added and playback does not start.
    EXPECT_EQ(root.Text(), "clipi o");
    EXPECT_EQ(Clips(*w).ListCount(), 2);
    EXPECT_FALSE(Player(*w).isPlaying);

    // Other keys are not the window's: from the list they mark, add and
    // play nothing.
    line.SetPosition(1.4, false);
    const std::string start = Text(*w, "startText"), end = Text(*w, "endText");
    Clips(*w).SetFocus();
    for (Qt::Key key : {Qt::Key_X, Qt::Key_P}) {
        QTest::keyClick(Clips(*w).Widget(), key);
        EXPECT_EQ(Text(*w, "startText"), start) << key;
        EXPECT_EQ(Text(*w, "endText"), end) << key;
        EXPECT_EQ(Clips(*w).ListCount(), 2) << key;
        EXPECT_FALSE(Player(*w).isPlaying) << key;
    }
    // Event_KeyDown returns false for a key the window does not handle.
    EXPECT_FALSE(w->Event_KeyDown("x"));
}

// Playing, the clock runs on between pictures and ahead of a decoder that
// falls behind: a mark takes the frame the user sees.
TEST_F(SplitWindowTest, AMarkWhilePlayingIsTheFrameOnTheScreen)
{
    // FakeClock lets the test move the playback clock by exact steps.
    FakeClock time;
    auto w = Open();
    Load(*w, Movie("a.mp4", testmovies::H264Aac(2.0)));
    auto& player = Player(*w);
    ASSERT_TRUE(waitFor([&] { return player.View()->shownFrame() != nullptr; }));
    player.Play();
    // At 0.42 s the shown frame should be the one at 0.4 s, frame 10 at 25 fps.
    time.advance(0.42);
    ASSERT_TRUE(waitFor([&] {
        const auto shown = player.View()->shownFrame();
        return shown && std::abs(shown->time - 0.4) < 1e-6;
    }));
    time.advance(0.4);  // no picture shown since
    w->Event_KeyDown("I");
    EXPECT_EQ(Text(*w, "startText"), "00:00:00:10");
    w->Event_KeyDown("O");
    EXPECT_EQ(Text(*w, "endText"), "00:00:00:10");
    EXPECT_TRUE(player.isPlaying);
}

// Marks are kept as entered, even with the end before the start. Swap exchanges them, and loading
// another movie clears the list but keeps both marks.
TEST_F(SplitWindowTest, MarksSwapAndRepeatAndSurviveANewMovie)
{
    auto w = Open();
    Load(*w, Movie("a.mp4", testmovies::H264Aac(2.0)));
    auto& line = Line(*w);
    // 1.2 s is frame 30 (01:05) and 0.4 s is frame 10, so the first clip's length is 10 − 30 = −20
    // frames.
    line.SetPosition(1.2, false);
    w->Event_KeyDown("I");
    line.SetPosition(0.4, false);
    w->Find<ui::PushButton>("SetEndButton").Push();
    w->Find<ui::PushButton>("SetClipButton").Push();
    EXPECT_EQ(Clips(*w).Cell(0, 2), "-00:00:00:20");  // end before start, as marked
    w->Find<ui::PushButton>("PushButton5").Push();
    EXPECT_EQ(Text(*w, "startText"), "00:00:00:10");
    EXPECT_EQ(Text(*w, "endText"), "00:00:01:05");
    w->Find<ui::PushButton>("SetClipButton").Push();
    w->Find<ui::PushButton>("SetClipButton").Push();
    ASSERT_EQ(Clips(*w).ListCount(), 3);
    // After the swap the clip runs from frame 10 to frame 30, so its length is +20 frames.
    EXPECT_EQ(Clips(*w).Cell(2, 2), "00:00:00:20");

    // Another movie empties the list but keeps the marks.
    Load(*w, Movie("b.mp4"));
    EXPECT_EQ(Clips(*w).ListCount(), 0);
    EXPECT_EQ(Text(*w, "startText"), "00:00:00:10");
    EXPECT_EQ(Text(*w, "endText"), "00:00:01:05");
}

// Remove needs a selected clip and Save needs any clip. Removing the last clip also disables
// Split.
TEST_F(SplitWindowTest, RemoveAndSaveFollowTheListAndTheSelection)
{
    auto w = Open();
    Load(*w, Movie("a.mp4"));
    EXPECT_FALSE(Enabled(*w, "RemoveClip"));
    EXPECT_FALSE(Enabled(*w, "SaveClipList"));
    w->Find<ui::PushButton>("SetClipButton").Push();
    EXPECT_FALSE(Enabled(*w, "RemoveClip"));
    EXPECT_TRUE(Enabled(*w, "SaveClipList"));
    Clips(*w).SetListIndex(0);
    EXPECT_TRUE(Enabled(*w, "RemoveClip"));
    w->Find<ui::PushButton>("SetClipButton").Push();  // the rebuild drops the selection, Remove stays
    EXPECT_TRUE(Enabled(*w, "RemoveClip"));
    Clips(*w).SetListIndex(-1);
    EXPECT_FALSE(Enabled(*w, "RemoveClip"));
    // With the second of two clips selected, Remove leaves index 0 selected, so Remove stays
    // enabled.
    Clips(*w).SetListIndex(1);
    w->Find<ui::PushButton>("RemoveClip").Push();
    EXPECT_EQ(Clips(*w).ListIndex(), 0);
    EXPECT_TRUE(Enabled(*w, "RemoveClip"));
    w->Find<ui::PushButton>("RemoveClip").Push();
    EXPECT_EQ(Clips(*w).ListCount(), 0);
    EXPECT_FALSE(Enabled(*w, "RemoveClip"));
    EXPECT_FALSE(Enabled(*w, "SaveClipList"));
    EXPECT_FALSE(Enabled(*w, "splitButton"));
}

// The disk, failing where a test says.
class FailingFileSystem final : public ui::FileSystem {
public:
    // Installs itself as the file system for as long as it lives. The destructor clears the
    // setting, so each loop pass in the failed-save test gets a fresh one.
    FailingFileSystem() { ui::SetFileSystem(this); }
    ~FailingFileSystem() override { ui::SetFileSystem(nullptr); }
    // When set, Create and CreateNew return no handle.
    bool failCreate = false;
    // When set, created handles are wrapped in Full, so writes past 8 bytes fail.
    bool failWrite = false;

    // The remaining calls go straight to the real file system.
    Kind Stat(const std::string& path, std::int64_t* length) override { return real().Stat(path, length); }
    std::unique_ptr<ui::FileHandle> OpenRead(const std::string& path) override { return real().OpenRead(path); }
    std::unique_ptr<ui::FileHandle> Create(const std::string& path) override
    {
        return failCreate ? nullptr : Wrap(real().Create(path));
    }
    std::unique_ptr<ui::FileHandle> CreateNew(const std::string& path) override
    {
        return failCreate ? nullptr : Wrap(real().CreateNew(path));
    }
    bool Rename(const std::string& from, const std::string& to, bool replace) override
    {
        return real().Rename(from, to, replace);
    }
    bool Remove(const std::string& path) override { return real().Remove(path); }
    bool MakeFolders(const std::string& path) override { return real().MakeFolders(path); }

private:
    // A handle that passes every call through except writes that would end past byte 8.
    struct Full final : ui::FileHandle {
        std::unique_ptr<ui::FileHandle> file;
        std::int64_t Size() override { return file->Size(); }
        std::int64_t ReadAt(std::int64_t pos, char* into, std::int64_t count) override
        {
            return file->ReadAt(pos, into, count);
        }
        // The limit is checked before the inner write, so a refused write writes nothing. For
        // example, pos 0 count 8 passes, while pos 4 count 5 ends at 9 and fails.
        bool WriteAt(std::int64_t pos, const char* data, std::int64_t count) override
        {
            // A disk with room for a few bytes only.
            return pos + count <= 8 && file->WriteAt(pos, data, count);
        }
        bool Close() override { return file->Close(); }
    };
    static ui::FileSystem& real() { return ui::RealFileSystem(); }
    // A missing handle, or failWrite being off, returns the handle unwrapped.
    std::unique_ptr<ui::FileHandle> Wrap(std::unique_ptr<ui::FileHandle> file)
    {
        if (!file || !failWrite)
            return file;
        auto full = std::make_unique<Full>();
        full->file = std::move(file);
        return full;
    }
};

// Each clip is saved as one line: start, end and length as timecodes, separated by tabs.
TEST_F(SplitWindowTest, SavesTheClipListAsTabSeparatedTimeCodes)
{
    auto w = Open();
    Load(*w, Movie("a.mp4", testmovies::H264Aac(2.0)));
    auto& line = Line(*w);
    auto mark = [&](double start, double end) {
        line.SetPosition(start, false);
        w->Event_KeyDown("I");
        line.SetPosition(end, false);
        w->Event_KeyDown("O");
    };
    // 0.16 s is frame 4 and 1.16 s is frame 29, so the length is 25 frames, 00:00:01:00. The
    // second clip runs from frame 49 (01:24) to frame 1, a length of −48 frames, shown as −01:23.
    mark(0.16, 1.16);
    mark(1.96, 0.04);

    const std::string target = Home() + "/clips.txt";
    // The save dialog answers with this path.
    dialogs->Answer(target.c_str());
    w->Find<ui::PushButton>("SaveClipList").Push();
    const auto& shown = dialogs->Shown().back();
    EXPECT_EQ(shown.kind, ScriptedDialogs::Kind::SaveFile);
    EXPECT_EQ(shown.save.Title, "Save Clip List");
    EXPECT_EQ(shown.save.PromptText, "Save clip list as");
    EXPECT_EQ(shown.save.SuggestedFileName, "Clip List.txt");
    EXPECT_EQ(shown.save.InitialDirectory, Home());
    EXPECT_EQ(shown.save.Filter, FileTypes::Text().ToString());
    // Both lines end with a newline, the last one included.
    EXPECT_EQ(ReadFile(target), "00:00:00:04\t00:00:01:04\t00:00:01:00\n"
                                "00:00:01:24\t00:00:00:01\t-00:00:01:23\n");
    EXPECT_TRUE(dialogs->MessageBoxes().empty());

    // Cancelled: nothing written.
    dialogs->Answer(std::nullopt);
    w->Find<ui::PushButton>("SaveClipList").Push();
    // After the cancel only clips.txt is in the home folder.
    EXPECT_EQ(QDir(QString::fromStdString(Home())).entryList(QDir::Files | QDir::Hidden).size(), 1);

    // An empty list (whose button the window disables) is an empty file.
    Clips(*w).Reset();
    EXPECT_FALSE(Enabled(*w, "SaveClipList"));
    dialogs->Answer(target.c_str());
    w->Find<ui::PushButton>("SaveClipList").Push();
    EXPECT_EQ(ReadFile(target), "");
    // Still one file: the empty save replaced clips.txt and left no other file.
    EXPECT_EQ(QDir(QString::fromStdString(Home())).entryList(QDir::Files | QDir::Hidden).size(), 1);
    EXPECT_TRUE(dialogs->MessageBoxes().empty());
}

// Whether the file cannot be created (a read-only folder) or cannot be written (a full disk), the
// save reports kCannotWrite.
TEST_F(SplitWindowTest, AFailedSaveKeepsTheOldFileAndLeavesNothingBehind)
{
    auto w = Open();
    Load(*w, Movie("a.mp4"));
    // Three clips, so the list has lines to write.
    for (int i = 0; i < 3; ++i)
        w->Find<ui::PushButton>("SetClipButton").Push();
    const std::string target = Home() + "/Clip List.txt";
    // An existing file whose content must survive each failed save.
    ASSERT_TRUE(testmovies::WriteFile(target, "the list of yesterday\n"));

    for (bool full : {false, true}) {
        SCOPED_TRACE(full ? "full disk" : "read-only folder");
        FailingFileSystem disk;
        disk.failCreate = !full;
        disk.failWrite = full;
        dialogs->Answer(target.c_str());
        w->Find<ui::PushButton>("SaveClipList").Push();
        EXPECT_EQ(dialogs->MessageBoxes().back(), kCannotWrite);
        EXPECT_EQ(ReadFile(target), "the list of yesterday\n");
        // Hidden files are listed too, so a file left over from the failed save would show here.
        EXPECT_EQ(QDir(QString::fromStdString(Home())).entryList(QDir::Files | QDir::Hidden),
                  QStringList{"Clip List.txt"});
    }
}

} // namespace
