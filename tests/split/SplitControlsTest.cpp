// The split window's own controls on a window of their own: the timeline,
// the clip list and the smart player.
#include "core/Pictures.h"
#include "core/Preferences.h"
#include "platform/media/source/Movie.h"
#include "platform/ui/Window.h"
#include "split/ClipListBox.h"
#include "split/SmartPlayer.h"
#include "split/TimelineCanvas.h"
#include "support/PlayerTestSupport.h"
#include "support/TestMovies.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QImage>
#include <QTableWidget>
#include <QTest>

#include <utility>
#include <vector>

namespace {

// Collects what the three controls report: each bound handler's name begins with the name one of
// the controls is given below, and each handler appends to one of the vectors at the end of the
// class.
class Host : public ui::Window {
public:
    Host() : ui::Window("Host")
    {
        Bind<void(double, bool)>("timeline_PositionChanged",
                                 [this](double p, bool fromPlayer) { changes.emplace_back(p, fromPlayer); });
        Bind<void(int)>("clips_ClipListUpdated", [this](int last) {
            updates.push_back(last);
            // Records how many rows are selected when the update fires, so a test can tell whether
            // the list reported before or after it changed its selection.
            selectedAtUpdate.push_back(list->SelCount());
        });
        Bind<void(double)>("player_PositionUpdate", [this](double p) { reports.push_back(p); });
        line = &Add<TimelineCanvas>(ui::Design("timeline", 24, 271, 332, 20));
        // The list is set up before use: three columns, a visible heading (checked by the sorting
        // test) and multiple selection (needed to select rows 1 and 3 together).
        list = &Add<ClipListBox>(ui::Design("clips", 384, 118, 384, 362), [](ClipListBox& l) {
            l.SetColumnCount(3);
            l.SetHasHeading(true);
            l.SetMultipleSelection(true);
        });
        player = &Add<SmartPlayer>(ui::Design("player", 30, 24, 320, 240));
    }

    TimelineCanvas* line;
    ClipListBox* list;
    SmartPlayer* player;
    std::vector<std::pair<double, bool>> changes;
    std::vector<int> updates;
    std::vector<int> selectedAtUpdate;
    std::vector<double> reports;
};

class SplitControlsTest : public ::testing::Test {
protected:
    // Clears the shared preference table so that no test sees settings left by another.
    SplitControlsTest() { Preferences::PrefTable.reset(); }
    // The window is closed first so that ReleaseClosedWindows can free it when each test ends.
    ~SplitControlsTest() override
    {
        host->Close();
        ui::Window::ReleaseClosedWindows();
    }

    // Gives each split's pixelStart in Splits() order; in these tests the start and stop markers
    // come first and then the cuts.
    std::vector<int> Pixels() const
    {
        std::vector<int> px;
        for (const auto& s : host->line->Splits())
            px.push_back(s.pixelStart);
        return px;
    }

    std::shared_ptr<Host> host = ui::NewWindow<Host>();
};

TEST_F(SplitControlsTest, SegmentsAndTimesPlaceCutsBetweenTheStartAndStopMarkers)
{
    auto& line = *host->line;
    line.SetDuration(100);
    line.SetStart(0);
    line.SetEnd(100);
    line.SetSplitsBySegment(4);
    // The pixel values below hold only for a marker this wide.
    ASSERT_EQ(start_point()->Width(), 6);
    // Four segments over 0 to 100 s: the start at 0, the stop at 326, then cuts for 25, 50 and 75
    // s at 82, 162 and 242.
    EXPECT_EQ(Pixels(), (std::vector<int>{0, 326, 82, 162, 242}));
    // Only the two markers are shaded; the cuts are not.
    EXPECT_TRUE(line.Splits()[0].shade);
    EXPECT_TRUE(line.Splits()[1].shade);
    EXPECT_FALSE(line.Splits()[2].shade);
    EXPECT_EQ(line.Splits()[3].secondStart, 50);

    // Every 30 s from a start point at 10 s, four segments.
    line.SetStart(10);
    // Cuts at 40, 70 and 100 s follow the two markers, which makes five entries.
    line.SetSplitsByTime(30, 4);
    ASSERT_EQ(line.Splits().size(), 5u);
    EXPECT_EQ(line.Splits()[2].secondStart, 40);
    EXPECT_EQ(line.Splits()[4].secondStart, 100);
    // One segment leaves only the start and stop markers.
    line.SetSplitsBySegment(1);
    EXPECT_EQ(line.Splits().size(), 2u);

    // A point set without a builder leaves the markers as they were.
    line.SetEnd(50);
    // The start at 10 s still sits at 32 from the last build, and the stop keeps 326 although the
    // end is now 50.
    EXPECT_EQ(Pixels(), (std::vector<int>{32, 326}));
}

TEST_F(SplitControlsTest, ClipListMarkersShadeEachClip)
{
    auto& line = *host->line;
    line.SetDuration(100);
    host->list->AddSegment(25, 50);
    host->list->AddSegment(80, 70);  // marked end before start: shown as it is
    line.SetSplitsByClipList(*host->list);
    // Each clip gives its start pixel and then its end pixel: 25 s at 81, 50 at 166, 80 at 257 and
    // 70 at 230.
    EXPECT_EQ(Pixels(), (std::vector<int>{81, 166, 257, 230}));

    // Shading covers each clip between its markers; the backwards clip
    // leaves the bar unshaded there.
    const QImage image = line.Render();
    // Pixel 120 lies inside the first clip; 60 lies before it; 245 lies between 230 and 257,
    // inside the backwards clip.
    EXPECT_EQ(QColor(image.pixel(120, 8)), QColor(201, 201, 201));
    EXPECT_EQ(QColor(image.pixel(60, 8)), QColor(236, 236, 236));
    EXPECT_EQ(QColor(image.pixel(245, 8)), QColor(236, 236, 236));

    // An empty list leaves no splits at all, not even the start and stop markers.
    host->list->Reset();
    line.SetSplitsByClipList(*host->list);
    EXPECT_TRUE(line.Splits().empty());
}

TEST_F(SplitControlsTest, PositionsAreKeptWithinTheMovieAndAlwaysReported)
{
    auto& line = *host->line;
    // No movie: the indicator stays at 0 and the event still comes.
    line.Event_MouseDrag(200, 5);
    line.SetPosition(-0.04, false);
    // With no movie, both the drag and the negative position report 0 from the user.
    EXPECT_EQ(host->changes, (std::vector<std::pair<double, bool>>{{0, false}, {0, false}}));
    EXPECT_EQ(line.IndicatorLeft(), 0);

    line.SetDuration(100);
    host->changes.clear();
    line.SetPosition(100, true);
    // The stop of a 100 s movie puts the indicator at 319; half way puts it at 160.
    EXPECT_EQ(line.IndicatorLeft(), 319);
    line.SetPosition(50, false);
    EXPECT_EQ(line.IndicatorLeft(), 160);
    line.SetPosition(50, false);
    line.SetPosition(100.04, false);
    line.SetPosition(-1, false);
    // Each call is reported even when it repeats a position, and values outside 0 to 100 are
    // clamped first.
    EXPECT_EQ(host->changes,
              (std::vector<std::pair<double, bool>>{{100, true}, {50, false}, {50, false}, {100, false}, {0, false}}));
}

TEST_F(SplitControlsTest, PressesScrubOnTheBarAndJumpBelowIt)
{
    auto& line = *host->line;
    line.SetDuration(100);
    line.SetStart(20);
    line.SetEnd(80);
    line.SetSplitsBySegment(2);  // start 64, stop 262, cut at 162
    EXPECT_EQ(Pixels(), (std::vector<int>{64, 262, 162}));

    // On the bar: nothing moves until the drag.
    EXPECT_TRUE(line.Event_MouseDown(170, 13));
    EXPECT_TRUE(host->changes.empty());
    line.Event_MouseDrag(2, 3);
    line.Event_MouseDrag(400, 30);
    // Drags beyond either end of the bar clamp to 0 and to 100.
    EXPECT_EQ(host->changes, (std::vector<std::pair<double, bool>>{{0, false}, {100, false}}));

    // Below it: the marker's zone is its left edge and nine pixels more.
    host->changes.clear();
    // The cut at 162 covers 162 to 171, so only the first press jumps to 50 s; 172 lies past that
    // zone and 63 lies before the start at 64.
    EXPECT_FALSE(line.Event_MouseDown(171, 14));
    EXPECT_FALSE(line.Event_MouseDown(172, 14));
    EXPECT_FALSE(line.Event_MouseDown(63, 19));
    EXPECT_EQ(host->changes, (std::vector<std::pair<double, bool>>{{50, false}}));

    // Zones that overlap: both jump, the later marker last.
    host->list->AddSegment(30, 40);
    host->list->AddSegment(31, 60);
    line.SetSplitsByClipList(*host->list);
    host->changes.clear();
    // Clips at 30 and 31 s put their start markers close enough together that their zones both
    // cover x 100.
    line.Event_MouseDown(100, 15);
    EXPECT_EQ(host->changes, (std::vector<std::pair<double, bool>>{{30, false}, {31, false}}));
}

TEST_F(SplitControlsTest, ClipListRebuildsItsRowsAndKeepsTheOrderAdded)
{
    auto& list = *host->list;
    // GetSegmentCount gives the last index, so an empty list gives -1. Reset and every add report
    // that index, and a duplicate clip is still added.
    EXPECT_EQ(list.GetSegmentCount(), -1);
    list.Reset();
    EXPECT_EQ(host->updates, std::vector<int>{-1});
    list.AddSegment(2, 1);
    list.AddSegment(0.5, 1.5);
    list.AddSegment(0.5, 1.5);
    EXPECT_EQ(list.GetSegmentCount(), 2);
    EXPECT_EQ(host->updates, (std::vector<int>{-1, 0, 1, 2}));
    ASSERT_EQ(list.ListCount(), 3);
    // No split window: time codes at no frame rate.
    EXPECT_EQ(list.Cell(0, 0), "00:00:02:00");
    EXPECT_EQ(list.Cell(1, 1), "00:00:01:00");
    // The first clip ends before it starts, which gives a duration of -1.
    EXPECT_EQ(list.GetSegment(0).getDuration(), -1);
    // A click on a heading leaves the clips in the order added.
    auto* table = qobject_cast<QTableWidget*>(list.Widget());
    ASSERT_TRUE(table);
    QHeaderView* heading = table->horizontalHeader();
    ASSERT_TRUE(heading->isVisible());
    for (int column : {0, 1}) {
        QTest::mouseClick(heading->viewport(), Qt::LeftButton, {},
                          QPoint(heading->sectionViewportPosition(column) + 5, heading->height() / 2));
        EXPECT_EQ(list.Cell(0, 0), "00:00:02:00") << column;
        EXPECT_EQ(list.Cell(1, 0), "00:00:00:00") << column;
        EXPECT_DOUBLE_EQ(list.GetSegment(0).getStart(), 2);
    }
}

TEST_F(SplitControlsTest, RemovingSelectsTheRowAboveOrTheFirst)
{
    auto& list = *host->list;
    // Each row i starts at i s, so the starts that are left show which rows were removed.
    auto fill = [&](int rows) {
        list.Reset();
        for (int i = 0; i < rows; ++i)
            list.AddSegment(i, i + 1);
    };
    const struct {
        int rows;
        std::vector<int> selected;
        std::vector<double> startsLeft;
        int selectedAfter;
    } cases[] = {
        {5, {3}, {0, 1, 2, 4}, 2},
        {5, {0}, {1, 2, 3, 4}, 0},
        {1, {0}, {}, -1},
        {5, {1, 3}, {0, 2, 4}, 0},
        {3, {}, {0, 1, 2}, 0},  // nothing selected: nothing removed, row 0 selected
    };
    for (const auto& c : cases) {
        fill(c.rows);
        for (int r : c.selected)
            list.SetSelected(r, true);
        host->selectedAtUpdate.clear();
        list.RemoveSelected();
        std::vector<double> starts;
        // The loop runs up to and including the last index.
        for (int i = 0; i <= list.GetSegmentCount(); ++i)
            starts.push_back(list.GetSegment(i).getStart());
        EXPECT_EQ(starts, c.startsLeft);
        EXPECT_EQ(list.ListIndex(), c.selectedAfter);
        EXPECT_EQ(list.SelCount(), c.selectedAfter < 0 ? 0 : 1);
        // The update comes before the new selection.
        EXPECT_EQ(host->selectedAtUpdate, std::vector<int>{0});
    }

    // Backspace removes the selection; forward Delete leaves it to the list.
    fill(2);
    list.SetListIndex(1);
    // Forward Delete is not handled and removes nothing; Backspace is handled and removes the
    // selected row.
    EXPECT_FALSE(list.Event_KeyDown("\x7F"));
    EXPECT_EQ(list.GetSegmentCount(), 1);
    EXPECT_TRUE(list.Event_KeyDown("\x08"));
    EXPECT_EQ(list.GetSegmentCount(), 0);
}

TEST_F(SplitControlsTest, PlayerReportsWhileItPlaysAndOnceWhenItStops)
{
    testmovies::TempFolder folder;
    const std::string path = folder.File("a.mp4");
    ASSERT_TRUE(testmovies::MakeMovie(path, testmovies::H264Aac(3.0)));
    auto& player = *host->player;
    player.SetMovie(media::OpenAsMovie(path));
    EXPECT_FALSE(player.isPlaying);

    player.Play();
    EXPECT_TRUE(player.isPlaying);
    // The test waits until there are at least three reports and playback has passed 0.2 s.
    ASSERT_TRUE(waitFor([&] { return host->reports.size() >= 3 && host->reports.back() > 0.2; }));
    const size_t whilePlaying = host->reports.size();
    player.Stop();
    EXPECT_FALSE(player.isPlaying);
    const auto atStop = host->reports;
    // Stopping adds exactly one more report, which holds the position the player stopped at.
    ASSERT_EQ(atStop.size(), whilePlaying + 1);
    EXPECT_DOUBLE_EQ(atStop.back(), player.Position());

    // Stopped: no more reports.
    waitFor([] { return false; }, 350);
    EXPECT_EQ(host->reports, atStop);

    // Stopping before the first tick still reports once.
    host->reports.clear();
    player.Play();
    // The player stops before any report while it plays, so the single report comes from the stop.
    player.Stop();
    EXPECT_EQ(host->reports.size(), 1u);
}

} // namespace
