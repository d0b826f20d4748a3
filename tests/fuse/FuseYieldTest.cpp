// The fuse window while its work hands control to the event loop: clicks
// that come in meanwhile, the window closing or the program quitting, and a
// second run while one goes.
#include "fuse/FuseFixture.h"

#include "core/ExportRun.h"
#include "core/Progress.h"
#include "platform/ui/Application.h"
#include "platform/ui/PushButton.h"
#include "platform/ui/StaticText.h"

#include <QCoreApplication>
#include <QTimer>

#include <filesystem>

using namespace fusetest;

namespace {

class FuseYieldTest : public FuseTest {
protected:
    static std::string Text(fuseClips& w, const char* name) { return w.Find<ui::StaticText>(name).Text(); }
};

TEST_F(FuseYieldTest, QuickAddsEndWithTotalsAndButtonsOfTheListShown)
{
    auto w = Open();
    const std::vector<ui::FolderItem> movies = {Movie("a.mp4"), Movie("b.mp4"), Movie("c.mp4")};
    // "+" is pressed again as soon as the previous dialog has closed: the
    // next click arrives while the list of the previous add is rebuilt.
    size_t next = 0;
    std::function<void()> add = [&] {
        const ui::FolderItem movie = movies[next++];
        if (next < movies.size())
            QTimer::singleShot(0, [&] { add(); });
        dialogs->Answer(movie.AbsolutePath());
        w->Find<ui::PushButton>("BevelButton1").Push();
    };
    add();
    EXPECT_EQ(next, movies.size());
    EXPECT_EQ(Rows(*w), (std::vector<std::string>{"a.mp4", "b.mp4", "c.mp4"}));
    EXPECT_EQ(Text(*w, "totalClips"), "Total clips: 3");
    EXPECT_TRUE(w->Find<ui::PushButton>("fuseButton").Enabled());
    EXPECT_EQ(Text(*w, "movieLength"), "Length: " + Globals::calcLength(3 * 0.4, 29));
}

TEST_F(FuseYieldTest, ClosingOrQuittingWhileTheListIsRebuiltStopsItAndFreesTheWindowAfterwards)
{
    const std::vector<ui::FolderItem> movies = {Movie("a.mp4"), Movie("b.mp4")};
    for (const bool quit : {false, true}) {
        SCOPED_TRACE(quit ? "quit" : "close");
        std::optional<ui::Application> app;
        if (quit)
            app.emplace();
        std::weak_ptr<fuseClips> weak;
        fuseClips* w = nullptr;
        {
            auto made = Open();
            weak = made;
            w = made.get();
        }
        // The close comes at a hand-over of the rebuild or the totals; the
        // framework then lets go of the window as its timer would.
        int turns = 0;
        QTimer::singleShot(0, [&] {
            ++turns;
            if (quit)
                app->Quit();
            else
                w->Close();
            ui::Window::ReleaseClosedWindows();
        });
        w->AddSplitFiles(movies);
        EXPECT_EQ(turns, 1);
        ASSERT_FALSE(weak.expired());
        EXPECT_FALSE(w->IsOpen());
        EXPECT_EQ(Globals::fuseWin, nullptr);
        QCoreApplication::processEvents();
        EXPECT_TRUE(weak.expired());
    }
}

TEST_F(FuseYieldTest, AFuseStartedWhileASplitRunsIsRefusedWithAMessage)
{
    auto w = Open();
    w->AddSplitFiles({Movie("a.mp4"), Movie("b.mp4")});
    ASSERT_TRUE(w->Find<ui::PushButton>("fuseButton").Enabled());
    // Another window's run, yielding between its files.
    class Other : public ui::Window {
    public:
        Other() : ui::Window("Other") {}
    };
    auto other = ui::NewWindow<Other>();
    {
        ExportRun run(other.get(), {});
        w->Find<ui::PushButton>("fuseButton").Push();
        EXPECT_EQ(dialogs->MessageBoxes(),
                  std::vector<std::string>{"Error: Another split or fuse is under way. Try again when it is done."});
        EXPECT_TRUE(dialogs->Shown().size() == 1);  // no save dialog
    }
    // Once that run is over, Fuse asks where the movie goes again.
    dialogs->Answer(std::nullopt);
    w->Find<ui::PushButton>("fuseButton").Push();
    ASSERT_EQ(dialogs->Shown().size(), 2u);
    EXPECT_EQ(dialogs->Shown(1).kind, ScriptedDialogs::Kind::SaveFile);
}

} // namespace
