// The split window while its work hands control to the event loop: the
// timeline's markers, bounded by its width whatever the count; the window
// closing or the program quitting during the marker build, the clip list's
// rebuild and the writing of the clip-list file.
#include "split/SplitFixture.h"

#include "platform/ui/Application.h"
#include "platform/ui/CheckBox.h"
#include "split/ClipListBox.h"
#include "split/TimelineScale.h"

#include <QCoreApplication>
#include <QTimer>

#include <filesystem>
#include <optional>

using namespace splittest;

namespace {

// The cuts the timeline shows are the first cut at each pixel, as the brute
// force over every cut finds them.
TEST(TimelineMarkers, EvenCutsShownAreTheFirstAtEachPixel)
{
    const struct {
        double first, step;
        std::int64_t count;
        double duration;
    } cases[] = {
        {25, 25, 3, 100},          // far apart: every cut
        {0.01, 0.01, 9999, 100},   // many cuts to a pixel
        {0.3, 0.3, 333, 100},      // close to one a pixel, with rounding
        {40, 0.004, 5000, 7200},   // from a start point
        {5, 0, 10, 100},           // all at one time
        {5, 1, 10, 0},             // no movie
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        timeline::ShownCuts brute(c.duration);
        for (std::int64_t i = 0; i < c.count; ++i)
            brute.Add(c.first + c.step * double(i));
        EXPECT_EQ(timeline::EvenCutsShown(c.first, c.step, c.count, c.duration), brute.Times());
    }
    // A count of a hundred million: one marker a pixel at most.
    const auto shown = timeline::EvenCutsShown(7200.0 / 99999999, 7200.0 / 99999999, 99999998, 7200);
    EXPECT_LE(shown.size(), size_t(timeline::kBarWidth) + 1);
    EXPECT_GE(shown.size(), size_t(timeline::kBarWidth) - 1);
}

class SplitYieldTest : public SplitTest {};

TEST_F(SplitYieldTest, AnyCountBuildsNoMoreMarkersThanTheTimelineShowsAndAFewerCountTakesThemBack)
{
    auto w = Open();
    Load(*w, Movie("take.mp4", testmovies::H264Aac(3.0)));
    w->Find<ui::RadioButton>("RadioButton2").SetValue(true);
    auto& line = Line(*w);
    for (const char* count : {"99999999", "2147483647", "75"}) {
        SCOPED_TRACE(count);
        Type(*w, "segmentNumber", count);
        // The start and stop markers, then one cut marker a pixel at most.
        const auto& markers = line.Splits();
        ASSERT_GE(markers.size(), 2u);
        EXPECT_LE(markers.size(), size_t(timeline::kBarWidth) + 3);
        for (size_t i = 3; i < markers.size(); ++i)
            EXPECT_LT(markers[i - 1].pixelStart, markers[i].pixelStart);
        EXPECT_TRUE(Enabled(*w, "splitButton"));
    }
    // 75 frames: at most 74 cuts, which lie more than a pixel apart.
    EXPECT_EQ(line.Splits().size(), 76u);
    Type(*w, "segmentNumber", "3");
    EXPECT_EQ(line.Splits().size(), 4u);
    EXPECT_LE(line.Splits().capacity(), 8u);
}

TEST_F(SplitYieldTest, ClosingOrQuittingWhileTheWindowYieldsStopsTheWorkAndFreesTheWindowAfterwards)
{
    const ui::FolderItem movie = Movie("take.mp4");
    const std::string clipList = dir_.filePath("home/Clip List.txt").toStdString();
    struct Loop {
        const char* name;
        // Starts the work; `meanwhile` is to run at its first hand-over.
        std::function<void(splitClip& w, const std::function<void()>& meanwhile)> run;
    };
    const Loop loops[] = {
        {"markers",
         [](splitClip& w, const std::function<void()>& meanwhile) {
             w.Find<ui::RadioButton>("RadioButton2").SetValue(true);
             QTimer::singleShot(0, meanwhile);
             Type(w, "segmentNumber", "40");
         }},
        {"clip list",
         [](splitClip& w, const std::function<void()>& meanwhile) {
             QTimer::singleShot(0, meanwhile);
             w.Find<ClipListBox>("clips").AddSegment(0.2, 0.6);
         }},
        {"clip-list file",
         [this, clipList](splitClip& w, const std::function<void()>& meanwhile) {
             auto& clips = w.Find<ClipListBox>("clips");
             for (int i = 0; i < 3; ++i)
                 clips.AddSegment(0.1 * i, 0.1 * i + 0.05);
             dialogs->Answer(clipList);
             dialogs->whileShown = [meanwhile](const ScriptedDialogs::Record&) { QTimer::singleShot(0, meanwhile); };
             w.Find<ui::PushButton>("SaveClipList").Push();
             dialogs->whileShown = nullptr;
         }},
    };
    for (const Loop& loop : loops) {
        for (const bool quit : {false, true}) {
            SCOPED_TRACE(std::string(loop.name) + (quit ? ", quit" : ", close"));
            std::optional<ui::Application> app;
            if (quit)
                app.emplace();
            std::weak_ptr<splitClip> weak;
            splitClip* w = nullptr;
            {
                auto made = Open();
                weak = made;
                w = made.get();
            }
            Load(*w, movie);
            Globals::splitWin.reset();
            int closes = 0;
            loop.run(*w, [&] {
                ++closes;
                if (quit)
                    app->Quit();
                else
                    w->Close();
                // As the framework's timer would.
                ui::Window::ReleaseClosedWindows();
            });
            EXPECT_EQ(closes, 1);
            ASSERT_FALSE(weak.expired());
            EXPECT_FALSE(w->IsOpen());
            QCoreApplication::processEvents();
            EXPECT_TRUE(weak.expired());
            // No list half written.
            EXPECT_FALSE(std::filesystem::exists(clipList));
            EXPECT_TRUE(dialogs->MessageBoxes().empty());
        }
    }
}

} // namespace
