#include "platform/media/player/ControllerBar.h"
#include "platform/media/player/MoviePlayerView.h"
#include "platform/media/source/Movie.h"
#include "platform/ui/Clock.h"
#include "support/TestMovies.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <memory>

#include "support/PlayerTestSupport.h"

using namespace testmovies;

namespace {


int numberOf(const media::VideoFramePtr& frame) { return FrameNumberShown(frame); }

int numberOf(const QImage& grabbed)
{
    const QImage rgba = grabbed.convertToFormat(QImage::Format_RGBA8888);
    media::RgbaImage image;
    image.width = rgba.width();
    image.height = rgba.height();
    for (int y = 0; y < rgba.height(); ++y)
        image.pixels.insert(image.pixels.end(), rgba.constScanLine(y), rgba.constScanLine(y) + rgba.width() * 4);
    return FrameNumberOf(image);
}

#define EXPECT_SHOWS(view, frame)                                                     \
    EXPECT_TRUE(waitFor([&] { return numberOf((view).shownFrame()) == (frame); }))     \
        << "shows " << numberOf((view).shownFrame()) << ", expected " << (frame)

// The frame the movie layer itself decodes at a time: what the player must show.
int referenceFrame(const std::string& path, double seconds)
{
    auto movie = media::OpenAsMovie(path);
    movie->SetPosition(seconds);
    const auto picture = movie->Picture();
    return picture ? FrameNumberOf(*picture) : -1;
}

// Counts the player's Play and Stop reports.
struct Reports {
    int plays = 0;
    int stops = 0;
    void attach(media::MoviePlayerView& view)
    {
        view.playStarted = [this] { ++plays; };
        view.playStopped = [this] { ++stops; };
    }
};

class MoviePlayerViewTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        folder_ = new TempFolder;
        MovieSpec bFrames = H264Aac(2.0);
        bFrames.bFrames = true;
        MovieSpec second = VideoOnly(1.0);
        second.firstFrame = 100;
        MovieSpec sideways = VideoOnly(1.0);
        sideways.firstFrame = 0x35; // low digit 5 (left half as made), high digit 3
        sideways.rotation = 90;
        const std::map<std::string, MovieSpec> specs = {
            {"h264-aac.mp4", bFrames},     {"mpeg4-mp3.avi", Mpeg4Mp3(2.0)}, {"video.mp4", VideoOnly(1.2)},
            {"sound.m4a", AudioOnly(1.0)}, {"second.mp4", second},       {"sideways.mp4", sideways},
        };
        for (const auto& [name, spec] : specs)
            ASSERT_TRUE(MakeMovie(folder_->File(name), spec)) << name;
    }
    static void TearDownTestSuite()
    {
        delete folder_;
        folder_ = nullptr;
    }
    static std::string file(const char* name) { return folder_->File(name); }
    static std::shared_ptr<media::Movie> open(const char* name) { return media::OpenAsMovie(file(name)); }

    // A shown player with the movie loaded and its first picture on show.
    static void load(media::MoviePlayerView& view, const char* name, int width = 160, int height = 120)
    {
        view.resize(width, height);
        view.show();
        auto movie = open(name);
        view.setMovie(movie);
        if (movie->HasVideo()) {
            EXPECT_TRUE(waitFor([&] { return view.shownFrame() != nullptr; }));
        }
    }

    static TempFolder* folder_;
};

TempFolder* MoviePlayerViewTest::folder_ = nullptr;

TEST_F(MoviePlayerViewTest, SettingThePositionOrScrubbingShowsTheExactFrame)
{
    struct Case {
        const char* movie;
        int width, height;  // of the player
        std::vector<double> positions;
    };
    // Forward within a group of pictures, back across key frames, far jumps,
    // both ends and beyond them; players larger and smaller than the movie.
    const std::vector<Case> cases = {
        {"h264-aac.mp4", 320, 240, {0.5, 0.52, 0.56, 0.48, 0.9, 0.3, 1.99, 0.0, 2.0, -1.0, 5.0, 1.0}},
        {"mpeg4-mp3.avi", 320, 240, {1.25, 0.35, 1.95, 0.0, 0.8}},
        {"video.mp4", 80, 60, {0.6, 0.44, 1.19, 0.04}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.movie);
        media::MoviePlayerView view;
        load(view, c.movie, c.width, c.height);
        EXPECT_SHOWS(view, 0);
        bool scrub = false;
        for (double t : c.positions) {
            SCOPED_TRACE(t);
            const int expected = referenceFrame(file(c.movie), t);
            ASSERT_GE(expected, 0);
            // Every other one as a pointer dragged there: a stand-in may show
            // first, the exact frame comes after it.
            scrub = !scrub;
            SCOPED_TRACE(scrub ? "scrubbed" : "set");
            if (scrub)
                view.scrubTo(t);
            else
                view.setPosition(t);
            EXPECT_DOUBLE_EQ(view.position(), std::clamp(t, 0.0, view.duration()));
            EXPECT_SHOWS(view, expected);
            EXPECT_TRUE(waitFor([&] { return !view.shownFrame()->interim; }));
            // Pictures are made at the size shown, never larger than the movie's own.
            EXPECT_LE(view.shownFrame()->width, std::min(c.width, 160));
        }
        // What is painted is that frame.
        EXPECT_EQ(numberOf(view.grab().toImage()), numberOf(view.shownFrame()));
    }
    // The reference agrees with the frame numbers themselves.
    EXPECT_EQ(referenceFrame(file("video.mp4"), 0.44), 11);
    EXPECT_EQ(referenceFrame(file("mpeg4-mp3.avi"), 1.25), 12);
}

// A movie recorded sideways is shown upright: turned a quarter clockwise,
// the left half of its pictures comes on top.
TEST_F(MoviePlayerViewTest, ShowsASidewaysMovieUpright)
{
    media::MoviePlayerView view;
    load(view, "sideways.mp4", 300, 200 + media::ControllerBar::kHeight);
    ASSERT_TRUE(view.shownFrame());
    EXPECT_EQ(view.shownFrame()->rotation, 90);
    EXPECT_DOUBLE_EQ(view.shownFrame()->aspect, 120.0 / 160.0);

    const QImage shot = view.grab().toImage().convertToFormat(QImage::Format_RGBA8888);
    media::RgbaImage image;
    image.width = shot.width();
    image.height = shot.height();
    for (int y = 0; y < shot.height(); ++y)
        image.pixels.insert(image.pixels.end(), shot.constScanLine(y), shot.constScanLine(y) + shot.width() * 4);
    // The picture's rows down the middle column, then its halves.
    const int x = image.width / 2;
    int top = -1, bottom = -1;
    for (int y = 0; y < image.height - media::ControllerBar::kHeight; ++y)
        if (DigitAt(image, x, y) == 3 || DigitAt(image, x, y) == 5) {
            top = top < 0 ? y : top;
            bottom = y;
        }
    ASSERT_GT(bottom - top, 150);
    EXPECT_EQ(DigitAt(image, x, top + (bottom - top) / 4), 5);
    EXPECT_EQ(DigitAt(image, x, top + (bottom - top) * 3 / 4), 3);
    // Upright it is taller than wide: 150 x 200 in the 300 x 200 area, black
    // (the level of digit 0) beside it.
    EXPECT_EQ(DigitAt(image, image.width / 2 - 90, top + (bottom - top) / 4), 0);
    EXPECT_EQ(DigitAt(image, image.width / 2 - 60, top + (bottom - top) / 4), 5);
}

TEST_F(MoviePlayerViewTest, PlaysAtTheClockRateAndStopsAtTheEnd)
{
    // With sound and without, in both containers, and sound alone: the
    // picture follows the clock (no sound device here: the sound is left
    // out and the timing stays) and the end is reported once.
    for (const char* name : {"h264-aac.mp4", "mpeg4-mp3.avi", "video.mp4", "sound.m4a"}) {
        SCOPED_TRACE(name);
        FakeClock time;
        media::MoviePlayerView view;
        Reports reports;
        reports.attach(view);
        load(view, name);
        const bool video = view.movie()->HasVideo();
        const int middle = video ? referenceFrame(file(name), 0.73) : -1;
        const int last = video ? referenceFrame(file(name), view.duration()) : -1;

        view.play();
        EXPECT_TRUE(view.isPlaying());
        EXPECT_EQ(reports.plays, 1);
        view.play();  // already playing: no second report
        EXPECT_EQ(reports.plays, 1);

        time.advance(0.73);
        EXPECT_NEAR(view.position(), 0.73, 1e-9);
        EXPECT_SHOWS(view, middle);
        EXPECT_EQ(reports.stops, 0);

        time.advance(view.duration());
        EXPECT_TRUE(waitFor([&] { return !view.isPlaying(); }));
        EXPECT_EQ(reports.stops, 1);
        EXPECT_DOUBLE_EQ(view.position(), view.duration());
        EXPECT_SHOWS(view, last);

        // Playing again from the end starts over.
        view.play();
        EXPECT_EQ(reports.plays, 2);
        EXPECT_NEAR(view.position(), 0.0, 1e-9);
        view.stop();
        EXPECT_EQ(reports.stops, 2);
    }
}

// Playing, the clock runs on between pictures and ahead of a decoder that
// falls behind; what the user marks is the picture on the screen.
TEST_F(MoviePlayerViewTest, TheShownTimeIsThePicturesWhileTheClockRunsAhead)
{
    FakeClock time;
    media::MoviePlayerView view;
    load(view, "video.mp4");
    view.setPosition(0.1);
    EXPECT_NEAR(view.shownTime(), 0.08, 1e-9);  // stopped: the start of the frame at the position
    EXPECT_SHOWS(view, 2);  // before playing, or the clock waits for it
    view.play();
    time.advance(0.32);
    EXPECT_SHOWS(view, 10);
    // The clock moves on; no picture has been shown since.
    time.advance(0.4);
    EXPECT_NEAR(view.position(), 0.82, 1e-9);
    EXPECT_NEAR(view.shownTime(), 0.40, 1e-9);
    view.stop();
    EXPECT_NEAR(view.position(), 0.82, 1e-9);
    EXPECT_NEAR(view.shownTime(), 0.80, 1e-9);
}

TEST_F(MoviePlayerViewTest, StopHoldsThePositionAndPlayResumesFromIt)
{
    FakeClock time;
    media::MoviePlayerView view;
    Reports reports;
    reports.attach(view);
    load(view, "h264-aac.mp4");
    view.play();
    time.advance(0.5);
    EXPECT_SHOWS(view, 12);
    view.stop();
    EXPECT_EQ(reports.stops, 1);
    view.stop();  // not playing: no second report
    EXPECT_EQ(reports.stops, 1);
    EXPECT_NEAR(view.position(), 0.5, 1e-9);

    time.advance(1.0);
    QTest::qWait(150);
    EXPECT_NEAR(view.position(), 0.5, 1e-9);
    EXPECT_EQ(numberOf(view.shownFrame()), 12);

    view.play();
    time.advance(0.3);
    EXPECT_SHOWS(view, 20);
    EXPECT_NEAR(view.position(), 0.8, 1e-9);

    // Moving the position while playing goes on playing from there, once
    // the picture there is ready.
    view.setPosition(0.2);
    EXPECT_TRUE(view.isPlaying());
    EXPECT_SHOWS(view, 5);
    time.advance(0.4);
    EXPECT_SHOWS(view, 15);
    EXPECT_NEAR(view.position(), 0.6, 1e-9);
    EXPECT_EQ(reports.stops, 1);
}

TEST_F(MoviePlayerViewTest, SwitchingOrClearingTheMovieWhilePlayingStopsFirst)
{
    FakeClock time;
    media::MoviePlayerView view;
    Reports reports;
    reports.attach(view);
    load(view, "h264-aac.mp4");
    view.play();
    time.advance(0.3);
    EXPECT_SHOWS(view, 7);

    auto second = open("second.mp4");
    view.setMovie(second);
    EXPECT_EQ(reports.stops, 1);
    EXPECT_FALSE(view.isPlaying());
    EXPECT_EQ(view.movie(), second);
    EXPECT_DOUBLE_EQ(view.duration(), second->Duration());
    EXPECT_DOUBLE_EQ(view.position(), 0);
    EXPECT_SHOWS(view, 100);
    view.play();
    time.advance(0.5);
    EXPECT_SHOWS(view, 112);

    view.setMovie(nullptr);
    EXPECT_EQ(reports.stops, 2);
    EXPECT_FALSE(view.shownFrame());
    EXPECT_DOUBLE_EQ(view.duration(), 0);
    view.play();  // nothing to play
    EXPECT_FALSE(view.isPlaying());
    EXPECT_EQ(reports.plays, 2);
    view.setPosition(1.0);
    EXPECT_DOUBLE_EQ(view.position(), 0);
}

TEST_F(MoviePlayerViewTest, PlaysInRealTimeAndCanBeDestroyedAnyTime)
{
    {
        media::MoviePlayerView view;
        load(view, "h264-aac.mp4");
        QElapsedTimer elapsed;
        elapsed.start();
        view.play();
        EXPECT_TRUE(waitFor([&] { return !view.isPlaying(); }, 10000));
        // Sound or not, playing takes the movie's own time.
        EXPECT_GE(elapsed.elapsed(), int(view.duration() * 1000) - 50);
        EXPECT_DOUBLE_EQ(view.position(), view.duration());
    }
    // Gone while playing, while seeking, right after opening.
    for (int wait : {0, 30, 300}) {
        auto view = std::make_unique<media::MoviePlayerView>();
        view->resize(160, 120);
        view->show();
        view->setMovie(open("h264-aac.mp4"));
        view->play();
        QTest::qWait(wait);
        view->setPosition(1.5);
        view.reset();
        QCoreApplication::processEvents();
    }
}

TEST_F(MoviePlayerViewTest, ControllerBarPlaysAndStepsFrames)
{
    media::MoviePlayerView view;
    view.setBorder(true);
    view.setControllerVisible(true);
    Reports reports;
    reports.attach(view);
    load(view, "h264-aac.mp4", 320, 256);
    view.setPosition(0.44);  // frame 11, just before a key frame
    EXPECT_SHOWS(view, 11);

    auto* forward = view.findChild<QToolButton*>("stepForwardButton");
    auto* back = view.findChild<QToolButton*>("stepBackButton");
    auto* play = view.findChild<QToolButton*>("playButton");
    ASSERT_TRUE(forward && back && play && view.findChild<QToolButton*>("speakerButton"));
    struct Step {
        QToolButton* button;
        int frame;
    };
    for (const Step& s : std::vector<Step>{{forward, 12}, {forward, 13}, {back, 12}, {back, 11}, {back, 10}}) {
        QTest::mouseClick(s.button, Qt::LeftButton);
        EXPECT_SHOWS(view, s.frame);
        EXPECT_NEAR(view.position(), s.frame * 0.04, 1e-6);
    }
    // The picture sits above the bar, inside the border.
    EXPECT_EQ(numberOf(view.grab(QRect(1, 1, 318, 238)).toImage()), 10);

    QTest::mouseClick(play, Qt::LeftButton);
    EXPECT_TRUE(view.isPlaying());
    QTest::mouseClick(play, Qt::LeftButton);
    EXPECT_FALSE(view.isPlaying());
    EXPECT_EQ(reports.plays, 1);
    EXPECT_EQ(reports.stops, 1);
}

} // namespace
