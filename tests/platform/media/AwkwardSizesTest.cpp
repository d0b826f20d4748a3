// Pictures whose width is not a multiple of the scaler's SIMD block (and odd
// heights) through every path that scales: the movie's picture, the clip
// thumbnail, the player and the export. libswscale writes whole blocks of
// pixels; a destination sized to the picture alone is overrun. ASan does not
// see writes from libswscale's assembly, so the test run sets glibc's malloc
// check (GLIBC_TUNABLES=glibc.malloc.check=3 with its debug library), which
// makes such a write abort the test.
#include "platform/media/export/MovieExporter.h"
#include "platform/media/player/AudioQueue.h"
#include "platform/media/player/FrameQueue.h"
#include "platform/media/player/PlayerDecoder.h"
#include "platform/media/source/EditableMovie.h"
#include "platform/media/source/MediaIndex.h"
#include "support/TestMovies.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

using namespace media;
using namespace testmovies;
namespace fs = std::filesystem;

namespace {

struct Size {
    int width;
    int height;
};

// H.264 takes even sizes only; the odd ones are MPEG-4 part 2 in AVI.
const std::vector<Size> kSizes = {{426, 240}, {322, 242}, {176, 98}, {1366, 768},
                                  {2, 2},     {320, 241}, {427, 239}, {3, 3}};

class AwkwardSizes : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        folder_ = new TempFolder;
        for (const Size& size : kSizes) {
            const bool odd = size.width % 2 || size.height % 2;
            MovieSpec spec = odd ? Mpeg4Mp3(0.6) : H264Aac(0.4);
            spec.width = size.width;
            spec.height = size.height;
            spec.firstFrame = 20;
            specs_.push_back(spec);
            ASSERT_TRUE(MakeMovie(File(size), spec)) << Name(size);
        }
    }
    static void TearDownTestSuite()
    {
        delete folder_;
        folder_ = nullptr;
        specs_.clear();
    }

    static std::string Name(const Size& size)
    {
        const bool odd = size.width % 2 || size.height % 2;
        return std::to_string(size.width) + "x" + std::to_string(size.height) + (odd ? ".avi" : ".mp4");
    }
    static std::string File(const Size& size) { return folder_->File(Name(size)); }
    // Frame numbers can be read back from pictures at least 4 pixels wide.
    static int Readable(const Size& size, int number) { return size.width >= 4 ? number : -1; }

    static TempFolder* folder_;
    static std::vector<MovieSpec> specs_;
};

TempFolder* AwkwardSizes::folder_ = nullptr;
std::vector<MovieSpec> AwkwardSizes::specs_;

TEST_F(AwkwardSizes, PicturesAndThumbnailsHaveTheMoviesSizeAndFrame)
{
    for (std::size_t i = 0; i < kSizes.size(); ++i) {
        const Size& size = kSizes[i];
        const MovieSpec& spec = specs_[i];
        SCOPED_TRACE(Name(size));
        auto movie = OpenAsMovie(File(size));
        ASSERT_TRUE(movie);
        EXPECT_EQ(movie->MovieWidth(), size.width);
        EXPECT_EQ(movie->MovieHeight(), size.height);
        // Forward, back across the key frame, and the last frame.
        const int frames = int(spec.seconds * spec.fps + 0.5);
        for (const int n : {1, 3, 0, frames - 1}) {
            movie->SetPosition((n + 0.5) / spec.fps);
            const auto picture = movie->Picture();
            ASSERT_TRUE(picture) << n;
            EXPECT_EQ(picture->width, size.width);
            EXPECT_EQ(picture->height, size.height);
            EXPECT_EQ(picture->pixels.size(), std::size_t(size.width) * size.height * 4);
            EXPECT_EQ(FrameNumberOf(*picture), Readable(size, spec.firstFrame + n));
        }
        // The clip list's thumbnails come from the editable movie.
        auto editable = OpenEditableMovie(File(size));
        ASSERT_TRUE(editable);
        const auto thumbnail = editable->Picture();
        ASSERT_TRUE(thumbnail);
        EXPECT_EQ(thumbnail->width, size.width);
        EXPECT_EQ(FrameNumberOf(*thumbnail), Readable(size, spec.firstFrame));
    }
}

TEST_F(AwkwardSizes, ThePlayerDecodesEveryPictureAtFullAndShownSize)
{
    const PlayerAudioFormat format{44100, 2};
    for (std::size_t i = 0; i < kSizes.size(); ++i) {
        const Size& size = kSizes[i];
        const MovieSpec& spec = specs_[i];
        // Shown at the movie's own size, and scaled down into odd boxes.
        for (const Size box : {Size{0, 0}, Size{size.width * 2 / 3, size.height}, Size{101, 57}}) {
            SCOPED_TRACE(Name(size) + " in " + std::to_string(box.width) + "x" + std::to_string(box.height));
            FrameQueue video(8);
            AudioQueue sound(format.sampleRate * format.channels * 2, format.channels * 2);
            auto decoder = PlayerDecoder::open(*BuildMediaIndex(File(size)), video, &sound, format);
            ASSERT_TRUE(decoder);
            video.setSpaceListener(decoder->waker());
            sound.setSpaceListener(decoder->waker());
            decoder->setDisplaySize(box.width, box.height);
            const uint64_t serial = video.restart();
            decoder->seek(0, serial);

            std::vector<VideoFramePtr> pictures;
            std::vector<uint8_t> heard(1 << 16);
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (!video.atEnd() && std::chrono::steady_clock::now() < deadline) {
                video.waitFor(serial, std::chrono::milliseconds(20));
                while (VideoFramePtr picture = video.takeFront())
                    pictures.push_back(picture);
                while (sound.read(heard.data(), heard.size()) > 0) {
                }
            }
            ASSERT_TRUE(video.atEnd());
            EXPECT_EQ(int(pictures.size()), int(spec.seconds * spec.fps + 0.5));
            for (const VideoFramePtr& picture : pictures) {
                ASSERT_TRUE(picture->Pixels());
                EXPECT_LE(picture->width, size.width);
                EXPECT_GE(picture->stride, picture->width * 4);
            }
            if (!pictures.empty() && box.width == 0) {
                EXPECT_EQ(pictures.front()->width, size.width);
                EXPECT_EQ(pictures.front()->height, size.height);
            }
        }
    }
}

TEST_F(AwkwardSizes, ExportsScaleIntoImageSequencesAndFramedDv)
{
    for (std::size_t i = 0; i < kSizes.size(); ++i) {
        const Size& size = kSizes[i];
        const MovieSpec& spec = specs_[i];
        SCOPED_TRACE(Name(size));
        auto source = OpenAsMovie(File(size));
        ASSERT_TRUE(source);
        TempFolder out;

        // PNG pictures of the source's own size: the scaler writes RGB rows
        // of the awkward width.
        const std::string pictures = out.File("clip.png");
        auto sequence = CreateMovie(pictures);
        sequence->AppendMovieSegment(*source, 0, 0.2);
        MovieExporter toPictures;
        toPictures.SetYield([] {});
        ASSERT_TRUE(toPictures.OpenExporter("grex", "appl"));
        ASSERT_TRUE(toPictures.ExportToFile(*sequence, pictures)) << toPictures.LastError();
        const DecodedMovie first = DecodeMovie(out.File("clip_00001.png"));
        EXPECT_EQ(first.errors, 0);
        // (The export evens out odd sizes.)
        EXPECT_NEAR(first.width, size.width, 1);
        EXPECT_NEAR(first.height, size.height, 1);
        ASSERT_EQ(first.frames.size(), 1u);
        EXPECT_EQ(first.frames[0], Readable(size, spec.firstFrame));

        // DV: the picture scaled into a part of the fixed frame.
        const std::string dv = out.File("clip.dv");
        auto framed = CreateMovie(dv);
        framed->AppendMovieSegment(*source, 0, 0.2);
        MovieExporter toDv;
        toDv.SetYield([] {});
        ASSERT_TRUE(toDv.OpenExporter("dvc!", "appl"));
        ASSERT_TRUE(toDv.ExportToFile(*framed, dv)) << toDv.LastError();
        const DecodedMovie decoded = DecodeMovie(dv);
        EXPECT_EQ(decoded.errors, 0);
        EXPECT_EQ(decoded.width, 720);
        EXPECT_EQ(decoded.frames.size(), 5u);
    }
}

} // namespace
