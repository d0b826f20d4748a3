/*
 * Tests the MoviePlayer control inside a window: where it is placed, its border and controller
 * settings, its Play and Stop reports, and closing the window while it plays. PlayerWindow binds
 * previewMovie's Play and Stop events to handlers that append to a shared log. ReportingPlayer
 * logs its own entries before handing each event to MoviePlayer, so the order in the log shows
 * which handlers ran. SetUp makes a one-second movie in a temporary folder before each test. Under
 * FakeClock, the position moves only by what time.advance adds.
 */
#include "platform/media/player/MoviePlayer.h"
#include "platform/media/player/MoviePlayerView.h"
#include "platform/media/source/Movie.h"
#include "platform/ui/Clock.h"
#include "support/TestMovies.h"
#include "support/UiTestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>

#include <cmath>

#include "support/PlayerTestSupport.h"

using namespace testmovies;

namespace {


// A player subclass handling its own events, the way a program's player
// class does; it then raises them on to the window as well.
class ReportingPlayer : public media::MoviePlayer {
public:
    std::vector<std::string>* log = nullptr;
    // Logs, then hands on to MoviePlayer's handler. The window binds handlers only for
    // previewMovie, so for this viewer the log holds only these own entries, which is what the
    // second test expects.
    void Event_Play() override
    {
        log->push_back("own Play");
        MoviePlayer::Event_Play();
    }
    void Event_Stop() override
    {
        log->push_back("own Stop");
        MoviePlayer::Event_Stop();
    }
};

class PlayerWindow : public ui::Window {
public:
    explicit PlayerWindow(std::vector<std::string>* log) : ui::Window("playerWindow")
    {
        SetSize(400, 320);
        // Handlers are bound by control name plus event name, so they catch only the control named
        // previewMovie.
        Bind<void()>("previewMovie_Play", [log] { log->push_back("Play"); });
        Bind<void()>("previewMovie_Stop", [log] { log->push_back("Stop"); });
        Add<media::MoviePlayer>(ui::Design("previewMovie", 30, 24, 320, 240),
                                [](media::MoviePlayer& p) { p.SetBorder(true); });
        // The log pointer is set when the control is configured, before any movie can be loaded or
        // played.
        Add<ReportingPlayer>(ui::Design("viewer", 10, 270, 160, 40), [log](ReportingPlayer& p) {
            p.log = log;
            p.SetController(true);
        });
    }
};

class MoviePlayerTest : public UiTest {
protected:
    TempFolder folder;
    std::string movieFile() const { return folder.File("m.mp4"); }
    // A failed ASSERT here stops each test before it runs; the movie lasts 1.0 s.
    void SetUp() override { ASSERT_TRUE(MakeMovie(movieFile(), H264Aac(1.0))); }
};

TEST_F(MoviePlayerTest, IsAControlOfItsWindowAtItsDesignPlace)
{
    auto w = ui::NewWindow<PlayerWindow>(&log);
    auto& player = w->Find<media::MoviePlayer>("previewMovie");
    EXPECT_EQ(player.ClassName(), "MoviePlayer");
    ASSERT_TRUE(player.View());
    EXPECT_EQ(player.View()->geometry(), QRect(30, 24, 320, 240));
    EXPECT_TRUE(player.Border());
    EXPECT_FALSE(player.Controller());
    EXPECT_TRUE(w->Find<ReportingPlayer>("viewer").Controller());

    // The window moves, sizes and hides it like any control.
    player.SetBounds(110, 30, 160, 136);
    EXPECT_EQ(player.View()->geometry(), QRect(110, 30, 160, 136));
    player.SetVisible(false);
    EXPECT_FALSE(player.View()->isVisible());
    player.SetVisible(true);
    EXPECT_TRUE(player.View()->isVisible());

    // Without a movie it has nothing to play and reports nothing.
    player.Play();
    // With no movie, Duration is 0 and Play raises no event, so the log stays empty.
    EXPECT_DOUBLE_EQ(player.Duration(), 0);
    EXPECT_EQ(log, std::vector<std::string>{});
}

TEST_F(MoviePlayerTest, ReportsPlayAndStopToItsClassAndItsWindow)
{
    FakeClock time;
    auto w = ui::NewWindow<PlayerWindow>(&log);
    auto& player = w->Find<media::MoviePlayer>("previewMovie");
    auto movie = media::OpenAsMovie(movieFile());
    player.SetMovie(movie);
    EXPECT_EQ(player.Movie(), movie);
    EXPECT_DOUBLE_EQ(player.Duration(), movie->Duration());
    player.SetPosition(0.5);
    EXPECT_DOUBLE_EQ(player.Position(), 0.5);
    // Waits until a first frame is on show before playing.
    EXPECT_TRUE(waitFor([&] { return player.View()->shownFrame() != nullptr; }));

    player.Play();
    EXPECT_EQ(log, std::vector<std::string>{"Play"});
    time.advance(0.2);
    EXPECT_TRUE(waitFor([&] { return std::fabs(player.Position() - 0.7) < 1e-9; }));
    player.Stop();
    EXPECT_EQ(log, (std::vector<std::string>{"Play", "Stop"}));
    EXPECT_NEAR(player.Position(), 0.7, 1e-9);

    // Playing to the end reports Stop by itself.
    log.clear();
    auto& viewer = w->Find<ReportingPlayer>("viewer");
    viewer.SetMovie(media::OpenAsMovie(movieFile()));
    EXPECT_TRUE(waitFor([&] { return viewer.View()->shownFrame() != nullptr; }));
    viewer.Play();
    // 2.0 s is more than the 1.0 s movie, so playing runs to the end, Stop is raised without a
    // call, and the position stops at Duration.
    time.advance(2.0);
    EXPECT_TRUE(waitFor([&] { return log.size() == 2; }));
    EXPECT_EQ(log, (std::vector<std::string>{"own Play", "own Stop"}));
    EXPECT_DOUBLE_EQ(viewer.Position(), viewer.Duration());
}

TEST_F(MoviePlayerTest, ClosingTheWindowWhilePlayingEndsQuietly)
{
    auto w = ui::NewWindow<PlayerWindow>(&log);
    auto& player = w->Find<media::MoviePlayer>("previewMovie");
    player.SetMovie(media::OpenAsMovie(movieFile()));
    player.Play();
    QTest::qWait(50);
    w->Close();
    w.reset();
    ui::Window::ReleaseClosedWindows();
    QTest::qWait(50);
    // Only Play is logged, so closing and releasing the window while it plays raises no Stop.
    EXPECT_EQ(log, std::vector<std::string>{"Play"});
}

} // namespace
