// The player's decoder thread serving scrubs: a pointer dragged over a movie
// whose key frames lie far apart must see a picture at once, not after the
// whole group of pictures up to the exact frame has been decoded.
#include "platform/media/player/FrameQueue.h"
#include "platform/media/player/PlayerDecoder.h"
#include "platform/media/source/MediaIndex.h"
#include "support/TestMovies.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

using namespace media;
using namespace testmovies;

namespace {

constexpr double kFrame = 1.0 / 25;

class PlayerDecoderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        folder_ = new TempFolder;
        // Key frames at 0 and 6 s, with B-frames, as cameras and screen
        // recorders write long groups.
        MovieSpec spec = VideoOnly(7.0);
        spec.gop = 150;
        spec.bFrames = true;
        ASSERT_TRUE(MakeMovie(folder_->File("long-groups.mp4"), spec));
    }
    static void TearDownTestSuite()
    {
        delete folder_;
        folder_ = nullptr;
    }

    void SetUp() override
    {
        decoder_ = PlayerDecoder::open(*BuildMediaIndex(folder_->File("long-groups.mp4")), queue_, nullptr, {});
        ASSERT_TRUE(decoder_);
        queue_.setSpaceListener(decoder_->waker());
    }

    // Asks for the position and collects the pictures that come up to and
    // including the first that is not a stand-in.
    std::vector<VideoFramePtr> request(double position, bool scrub)
    {
        const uint64_t serial = queue_.restart();
        decoder_->seek(position, serial, scrub);
        std::vector<VideoFramePtr> pictures;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            queue_.waitFor(serial, std::chrono::milliseconds(20));
            while (VideoFramePtr picture = queue_.takeFront()) {
                pictures.push_back(picture);
                if (!picture->interim)
                    return pictures;
            }
        }
        ADD_FAILURE() << "no picture for " << position;
        return pictures;
    }

    static TempFolder* folder_;
    FrameQueue queue_{12};
    std::unique_ptr<PlayerDecoder> decoder_;
};

TempFolder* PlayerDecoderTest::folder_ = nullptr;

TEST_F(PlayerDecoderTest, AScrubShowsAnEarlierPictureFirstThenTheExactFrame)
{
    struct Case {
        double position;
        double standInFrom, standInTo;  // where the stand-in may lie
        double exact;
    };
    const Case cases[] = {
        // From the start: the key frame at 0.
        {2.0, 0, 0, 2.0},
        // On within the group, past the second read ahead: the decoder goes
        // on from its newest picture instead of back to the key frame.
        {4.6, 2.0, 4.6, 4.6},
        // Back: the key frame before.
        {1.0, 0, 0, 1.0},
        // Into the next group: its key frame.
        {6.5, 6.0, 6.0, 6.48},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        const auto pictures = request(c.position, true);
        ASSERT_EQ(pictures.size(), 2u);
        EXPECT_TRUE(pictures[0]->interim);
        EXPECT_GE(pictures[0]->time, c.standInFrom - 1e-6);
        EXPECT_LE(pictures[0]->time, c.standInTo + 1e-6);
        EXPECT_FALSE(pictures[1]->interim);
        EXPECT_NEAR(pictures[1]->time, c.exact, kFrame / 4);
    }
}

// A drag: requests every few milliseconds, each superseding the last, then
// the pointer rests. Whatever stand-ins reach the last request on the way
// (those finished after their own request was superseded go to it), the
// first of its pictures that is not a stand-in is its exact frame.
TEST_F(PlayerDecoderTest, AfterADragTheLastRequestGetsStandInsThenItsExactFrame)
{
    uint64_t serial = 0;
    for (int i = 0; i <= 40; ++i) {
        serial = queue_.restart();
        decoder_->seek(0.17 * i, serial, true);
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    const double rest = 0.17 * 40;
    // Up to the first picture that is not a stand-in (those after it are
    // the ones that follow it in playing order).
    VideoFramePtr exact;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!exact && std::chrono::steady_clock::now() < deadline) {
        queue_.waitFor(serial, std::chrono::milliseconds(20));
        while (VideoFramePtr picture = queue_.takeFront())
            if (!picture->interim) {
                exact = picture;
                break;
            }
    }
    ASSERT_TRUE(exact);
    EXPECT_NEAR(exact->time, rest, kFrame / 4);
}

TEST_F(PlayerDecoderTest, ASeekBringsTheExactFrameAlone)
{
    for (double position : {3.0, 0.6, 6.2}) {
        SCOPED_TRACE(position);
        const auto pictures = request(position, false);
        ASSERT_EQ(pictures.size(), 1u);
        EXPECT_NEAR(pictures[0]->time, position, kFrame / 4);
    }
}

} // namespace
