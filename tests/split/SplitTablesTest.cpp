// The split window's pure pieces: root names, the player's fit, the
// timeline's time-to-pixel mapping.
#include "split/PlayerFit.h"
#include "split/RootName.h"
#include "split/TimelineScale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(RootName, DropsTheLastDotAndWhatFollows)
{
    const struct { const char* name; const char* root; } cases[] = {
        {"clip.mov", "clip"}, {"my.clip.mov", "my.clip"}, {"archive.tar.gz", "archive.tar"},
        {"README", "README"}, {"clip.", "clip"}, {".mov", ""}, {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RootNameOf(c.name), c.root) << c.name;
}

TEST(PlayerFit, FitsThePictureIntoTheBoxAtItsShape)
{
    const struct { int w, h, left, width, height; } cases[] = {
        {320, 240, 30, 320, 240}, {640, 480, 30, 320, 240}, {160, 120, 110, 160, 120},
        {720, 480, 30, 320, 213}, {480, 640, 100, 180, 240}, {200, 400, 130, 120, 240},
        {0, 0, 190, 0, 0},       // sound only
        {1280, 720, 30, 320, 180}, {1920, 1088, 30, 320, 181},
        {321, 0, 30, 320, 0},    // a picture without height has no shape
    };
    for (const auto& c : cases) {
        const PlayerFit fit = FitPlayer(c.w, c.h);
        EXPECT_EQ(fit.left, c.left) << c.w << "x" << c.h;
        EXPECT_EQ(fit.width, c.width) << c.w << "x" << c.h;
        EXPECT_EQ(fit.height, c.height) << c.w << "x" << c.h;
    }
}

TEST(TimelineScale, MapsTimesToPixelsOfTheBar)
{
    using namespace timeline;
    // Position indicator: the end shows at 319.
    EXPECT_EQ(IndicatorPixel(100, 100), 319);
    EXPECT_EQ(IndicatorPixel(99.99, 100), 319);
    EXPECT_EQ(IndicatorPixel(50, 100), 160);
    EXPECT_EQ(IndicatorPixel(0, 100), 0);
    EXPECT_EQ(IndicatorPixel(30, 0), 0);  // no movie
    // Start and stop markers, by their pictures' widths.
    EXPECT_EQ(StartMarkerPixel(0, 100, 6), 0);
    EXPECT_EQ(StartMarkerPixel(50, 100, 6), 160);
    EXPECT_EQ(EndMarkerPixel(100, 100, 6), 326);
    EXPECT_EQ(EndMarkerPixel(12.5, 100, 6), 46);
    // Cuts and clip markers.
    EXPECT_EQ(CutMarkerPixel(25, 100), 82);
    EXPECT_EQ(CutMarkerPixel(50, 100), 162);
    EXPECT_EQ(CutMarkerPixel(75, 100), 242);
    EXPECT_EQ(ClipStartPixel(25, 100, 6), 81);
    EXPECT_EQ(ClipEndPixel(25, 100), 86);
    // Scrubbing: x 6 is the start, 326 the end, and beyond stays there.
    const struct { int x; double time; } drags[] = {{2, 0}, {6, 0}, {166, 50}, {326, 100}, {400, 100}};
    for (const auto& d : drags)
        EXPECT_DOUBLE_EQ(TimeAtPixel(d.x, 100), d.time) << d.x;
    EXPECT_EQ(TimeAtPixel(200, 0), 0);
}

TEST(TimelineScale, PositionsStayWithinTheMovie)
{
    using timeline::ClampToMovie;
    EXPECT_EQ(ClampToMovie(-0.04, 10), 0);
    EXPECT_EQ(ClampToMovie(10.04, 10), 10);
    EXPECT_EQ(ClampToMovie(4.2, 10), 4.2);
    EXPECT_EQ(ClampToMovie(-1, 0), 0);
    EXPECT_EQ(ClampToMovie(std::numeric_limits<double>::quiet_NaN(), 10), 0);
    EXPECT_EQ(ClampToMovie(std::numeric_limits<double>::infinity(), 10), 10);
}

} // namespace
