#include "fuse/ViewerFit.h"

#include <gtest/gtest.h>

namespace {

struct FitCase {
    int w, h;
    ViewerFit want;
};

TEST(ViewerFit, FitsTheMovieIntoTheBoxKeepingItsShape)
{
    const FitCase cases[] = {
        {640, 480, {316, 223, 320, 240}},   // exactly the box
        {1920, 1080, {316, 253, 320, 180}}, // wide: full width, centred down
        {160, 120, {396, 283, 160, 120}},   // small: own size, centred
        {480, 640, {386, 223, 180, 240}},   // tall: full height, centred across
        {320, 241, {317, 223, 318, 240}},   // one line too high, not wider
        {321, 100, {316, 293, 320, 99}},    // one column too wide: 99.68 -> 99
        {0, 0, {476, 343, 0, 0}},           // sound only: nothing to show
    };
    for (const auto& c : cases) {
        const ViewerFit f = FitViewer(c.w, c.h);
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        EXPECT_EQ(f.left, c.want.left);
        EXPECT_EQ(f.top, c.want.top);
        EXPECT_EQ(f.width, c.want.width);
        EXPECT_EQ(f.height, c.want.height);
    }
}

} // namespace
