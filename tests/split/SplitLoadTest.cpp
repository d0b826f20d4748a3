// The split window while a movie's packets are read after its header
// showed: what it shows at once, Split waiting for the read, what the read
// brings, and the window closing, the program quitting or another movie
// coming while the reading goes on.
#include "split/SplitFixture.h"

#include "platform/media/source/MovieLoad.h"
#include "platform/ui/Application.h"
#include "platform/ui/CheckBox.h"
#include "platform/ui/StaticText.h"
#include "split/SmartPlayer.h"

#include <QCoreApplication>
#include <QTimer>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>

using namespace splittest;

namespace {

// Holds the reading of the packets of the movies named, on the load's
// thread, until Release() or until the load is asked to stop. State is
// shared with the loads' threads, hence the lock.
class HeldReadings {
public:
    void Hold(const std::string& name) { held_.push_back(name); }
    void Release()
    {
        std::lock_guard lock(mutex_);
        released_ = true;
        wake_.notify_all();
    }
    int Stopped() const
    {
        std::lock_guard lock(mutex_);
        return stopped_;
    }

    std::unique_ptr<media::MovieLoad> Start(const std::string& path)
    {
        const bool held = std::any_of(held_.begin(), held_.end(), [&](const std::string& name) {
            return path.size() >= name.size() && path.compare(path.size() - name.size(), name.size(), name) == 0;
        });
        if (!held)
            return media::MovieLoad::Start(path);
        return media::MovieLoad::Start(path, [this](const std::atomic<bool>& stop) {
            std::unique_lock lock(mutex_);
            while (!released_ && !stop.load())
                wake_.wait_for(lock, std::chrono::milliseconds(2));
            if (stop.load())
                ++stopped_;
        });
    }

private:
    std::vector<std::string> held_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool released_ = false;
    int stopped_ = 0;
};

class SplitLoadTest : public SplitTest {
protected:
    SplitLoadTest()
    {
        splitClip::MovieLoader = [this](const std::string& path) { return readings.Start(path); };
    }
    ~SplitLoadTest() override
    {
        readings.Release();
        splitClip::MovieLoader = [](const std::string& path) { return media::MovieLoad::Start(path); };
    }

    // Picks the movie through Browse without waiting for its packets.
    void Pick(splitClip& w, const ui::FolderItem& movie)
    {
        dialogs->Answer(movie.AbsolutePath());
        w.Find<ui::PushButton>("browseButton").Push();
    }

    HeldReadings readings;
};

TEST_F(SplitLoadTest, TheHeaderShowsAtOnceAndSplitWaitsForThePackets)
{
    auto w = Open();
    w->Find<ui::CheckBox>("splitAtKey").SetValue(true);
    readings.Hold("take.mp4");
    const ui::FolderItem movie = Movie("take.mp4", testmovies::H264Aac(3.0));
    Pick(*w, movie);

    // The movie as its header tells, its packets not read yet.
    ASSERT_TRUE(w->Loading());
    EXPECT_EQ(Text(*w, "movieName"), "Name: take.mp4");
    EXPECT_EQ(Text(*w, "movieDimensions"), "Dimensions: 160 x 120");
    EXPECT_EQ(Text(*w, "movieLength"), "Length: 00:00:03:00");
    ASSERT_NE(w->Find<SmartPlayer>("previewMovie").Movie(), nullptr);
    EXPECT_FALSE(w->Find<SmartPlayer>("previewMovie").Movie()->Indexed());
    EXPECT_EQ(w->GetFPS(), 25);
    // The count waits for the key frames; Split waits for them too.
    EXPECT_EQ(Text(*w, "segmentLength"), "Length: 00:00:01:00");
    EXPECT_TRUE(Enabled(*w, "splitButton"));

    // Split pressed now waits, the window live, until the packets are read.
    const std::string folder = dir_.filePath("home").toStdString();
    dialogs->Answer(folder.c_str());
    int turns = 0;
    QTimer::singleShot(0, [&] {
        ++turns;
        readings.Release();
    });
    w->Find<ui::PushButton>("splitButton").Push();
    EXPECT_EQ(turns, 1);
    EXPECT_FALSE(w->Loading());
    EXPECT_TRUE(dialogs->MessageBoxes().empty());
    for (const char* name : {"take1.mov", "take2.mov", "take3.mov"})
        EXPECT_TRUE(std::filesystem::exists(folder + "/" + name)) << name;
    EXPECT_EQ(Text(*w, "segmentLength"), "Length: 00:00:01:00 (3 segments)");
    EXPECT_TRUE(w->Find<SmartPlayer>("previewMovie").Movie()->Indexed());
}

TEST_F(SplitLoadTest, TheReadMovieTakesThePlaceOfTheHeadersWithoutStoppingThePlayer)
{
    auto w = Open();
    readings.Hold("take.mp4");
    Pick(*w, Movie("take.mp4", testmovies::H264Aac(2.0)));
    auto& player = w->Find<SmartPlayer>("previewMovie");
    const auto shown = player.Movie();
    player.Play();
    ASSERT_TRUE(player.isPlaying);
    readings.Release();
    WaitForMovie(*w);
    // The same file, now read whole: it plays on.
    EXPECT_NE(player.Movie(), shown);
    EXPECT_TRUE(player.Movie()->Indexed());
    EXPECT_TRUE(player.isPlaying);
    EXPECT_EQ(Text(*w, "segmentLength"), "Length: 00:00:01:00 (2 segments)");
    player.Stop();
}

TEST_F(SplitLoadTest, ClosingOrQuittingWhileThePacketsAreReadStopsTheReading)
{
    const ui::FolderItem movie = Movie("take.mp4");
    readings.Hold("take.mp4");
    for (const bool quit : {false, true}) {
        SCOPED_TRACE(quit ? "quit" : "close");
        std::optional<ui::Application> app;
        if (quit)
            app.emplace();
        std::weak_ptr<splitClip> weak;
        {
            auto made = Open();
            weak = made;
            Pick(*made, movie);
            ASSERT_TRUE(made->Loading());
            if (quit)
                app->Quit();
            else
                made->Close();
        }
        Globals::splitWin.reset();
        ui::Window::ReleaseClosedWindows();
        QCoreApplication::processEvents();
        EXPECT_TRUE(weak.expired());
        EXPECT_EQ(readings.Stopped(), quit ? 2 : 1);
    }
    EXPECT_TRUE(dialogs->MessageBoxes().empty());
}

TEST_F(SplitLoadTest, AnotherMovieWhileThePacketsAreReadTakesItsPlace)
{
    auto w = Open();
    readings.Hold("first.mp4");
    Pick(*w, Movie("first.mp4", testmovies::H264Aac(3.0)));
    ASSERT_TRUE(w->Loading());
    Load(*w, Movie("second.mp4", testmovies::H264Aac(2.0)));
    EXPECT_EQ(readings.Stopped(), 1);
    EXPECT_EQ(Text(*w, "movieName"), "Name: second.mp4");
    EXPECT_EQ(Text(*w, "segmentLength"), "Length: 00:00:01:00 (2 segments)");
    EXPECT_TRUE(dialogs->MessageBoxes().empty());
}

TEST_F(SplitLoadTest, PacketsThatMakeNoMovieAreReportedOnceRead)
{
    auto w = Open();
    // A download cut short right after its header: the streams are all
    // there, not one packet is.
    testmovies::MovieSpec spec = testmovies::H264Aac(1.0);
    spec.movFlags = "+faststart";
    const std::string whole = MoviePath("whole.mp4");
    ASSERT_TRUE(testmovies::MakeMovie(whole, spec));
    const std::string bytes = testmovies::ReadFile(whole);
    const size_t data = bytes.find("mdat");
    ASSERT_NE(data, std::string::npos);
    ASSERT_TRUE(testmovies::WriteFile(MoviePath("cut.mp4"), bytes.substr(0, data + 16)));
    const ui::FolderItem movie(MoviePath("cut.mp4"));
    Pick(*w, movie);
    ASSERT_TRUE(w->Loading()) << "the header should have opened";
    EXPECT_TRUE(dialogs->MessageBoxes().empty());
    WaitForMovie(*w);
    EXPECT_EQ(dialogs->MessageBoxes(), std::vector<std::string>{kCannotOpen});
    w->Find<ui::PushButton>("splitButton").Push();
    EXPECT_EQ(dialogs->MessageBoxes().back(), "Error: You have not selected a movie to split");
}

} // namespace
