// Frame rates from the media layer's key-frame answers.
#include "core/Globals.h"
#include "platform/media/source/Movie.h"
#include "support/TestMovies.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace {

// A movie that answers the key-frame question from a script and records
// where it was asked to search from.
class ScriptedMovie : public media::Movie {
public:
    struct Answer {
        bool ok;
        std::int64_t time;
        std::int64_t duration;
    };

    ScriptedMovie(std::int64_t scale, std::vector<Answer> answers)
        : media::Movie(nullptr, ""), scale_(scale), answers_(std::move(answers)) {}

    std::int64_t TimeScale() const override { return scale_; }
    bool NextKeyFrame(std::int64_t& time, std::int64_t& duration) const override
    {
        asked.push_back(time);
        if (asked.size() > answers_.size())
            return false;
        const Answer& a = answers_[asked.size() - 1];
        if (!a.ok)
            return false;
        time = a.time;
        duration = a.duration;
        return true;
    }

    mutable std::vector<std::int64_t> asked;

private:
    std::int64_t scale_;
    std::vector<Answer> answers_;
};

TEST(CalcFPS, RateFromTheSecondSampleFoundFromTheEndOfTheFirst)
{
    struct Case {
        std::int64_t scale;
        std::vector<ScriptedMovie::Answer> answers;
        double fps;
        std::vector<std::int64_t> asked;
    };
    const Case cases[] = {
        // time scale / second-step duration
        {600, {{true, 0, 40}, {true, 40, 20}}, 30.0, {0, 40}},
        {2997, {{true, 0, 100}, {true, 100, 100}}, 29.97, {0, 100}},
        {25, {{true, 0, 1}, {true, 1, 1}}, 25.0, {0, 1}},
        // the first key frame lies later: the second search still starts at
        // the first sample's duration, not at its time plus duration
        {600, {{true, 300, 24}, {true, 300, 24}}, 25.0, {0, 24}},
        // the second step's time is not examined
        {600, {{true, 0, 20}, {true, -1, 20}}, 30.0, {0, 20}},
        // no answer, no key frame, no usable duration
        {600, {{false, 0, 0}}, 29.97, {0}},
        {600, {{true, -1, 20}}, 29.97, {0}},
        {600, {{true, 0, 20}, {false, 0, 0}}, 29.97, {0, 20}},
        {600, {{true, 0, 20}, {true, 20, 0}}, 29.97, {0, 20}},
        {600, {{true, 0, 20}, {true, 20, -5}}, 29.97, {0, 20}},
    };
    for (const Case& c : cases) {
        ScriptedMovie movie(c.scale, c.answers);
        EXPECT_DOUBLE_EQ(Globals::calcFPS(movie), c.fps) << "scale " << c.scale;
        EXPECT_EQ(movie.asked, c.asked) << "scale " << c.scale;
    }
}

TEST(CalcFPS, RateOfGeneratedMovies)
{
    testmovies::TempFolder folder;
    struct Case {
        const char* name;
        testmovies::MovieSpec spec;
        double fps;
    };
    testmovies::MovieSpec at30 = testmovies::VideoOnly(1.0);
    at30.fps = 30;
    const Case cases[] = {
        {"h264.mp4", testmovies::H264Aac(1.0), 25.0},
        {"mpeg4.avi", testmovies::Mpeg4Mp3(1.0), 10.0},
        {"h264-30.mp4", at30, 30.0},
        {"sound.m4a", testmovies::AudioOnly(1.0), 29.97},
    };
    for (const Case& c : cases) {
        const std::string path = folder.File(c.name);
        ASSERT_TRUE(testmovies::MakeMovie(path, c.spec)) << c.name;
        const auto movie = media::OpenAsMovie(path);
        ASSERT_TRUE(movie) << c.name;
        EXPECT_NEAR(Globals::calcFPS(*movie), c.fps, 1e-9) << c.name;
    }
}

} // namespace
