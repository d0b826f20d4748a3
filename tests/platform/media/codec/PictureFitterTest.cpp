// Where a picture goes in the output's frame: as large as fits, centred,
// on the pixel format's chroma blocks.
#include "platform/media/codec/PictureFitter.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace media;

namespace {

TEST(PictureFitter, FitsEachPictureUndistortedIntoTheFrame)
{
    struct Case {
        const char* what;
        int width, height;
        AVRational sar;
        double shown;
        int alignX, alignY;
        FitArea area;
    };
    const std::vector<Case> cases = {
        {"same shape", 160, 120, {1, 1}, 4.0 / 3, 2, 2, {0, 0, 160, 120}},
        // Centred on the chroma blocks: 14 rows above, 16 below.
        {"16:9 in 4:3", 160, 120, {1, 1}, 16.0 / 9, 2, 2, {0, 14, 160, 90}},
        {"upright phone in 4:3", 160, 120, {1, 1}, 9.0 / 16, 2, 2, {46, 0, 68, 120}},
        {"4:3 in an upright phone's frame", 720, 1280, {1, 1}, 4.0 / 3, 2, 2, {0, 370, 720, 540}},
        // Wide pixels: 120 x 120 shows as 160 x 120.
        {"4:3 in anamorphic 4:3", 120, 120, {4, 3}, 4.0 / 3, 2, 2, {0, 0, 120, 120}},
        {"16:9 in anamorphic 4:3", 120, 120, {4, 3}, 16.0 / 9, 2, 2, {0, 14, 120, 90}},
        // NTSC DV: 4:1:1 chroma, pixels 8:9.
        {"upright phone in NTSC DV", 720, 480, {8, 9}, 9.0 / 16, 4, 1, {208, 0, 304, 480}},
        // An evened-out size is within 1 % of its own shape.
        {"427 x 239 in 426 x 238", 426, 238, {1, 1}, 427.0 / 239, 2, 2, {0, 0, 426, 238}},
        {"a sliver keeps one block", 4, 4, {1, 1}, 100.0, 2, 2, {0, 0, 4, 2}},
        {"no shape known", 160, 120, {1, 1}, NAN, 2, 2, {0, 0, 160, 120}},
        {"no pixel aspect known", 160, 120, {0, 1}, 4.0 / 3, 2, 2, {0, 0, 160, 120}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const FitArea a = FitPicture(c.width, c.height, c.sar, c.shown, c.alignX, c.alignY);
        EXPECT_EQ(a.x, c.area.x);
        EXPECT_EQ(a.y, c.area.y);
        EXPECT_EQ(a.width, c.area.width);
        EXPECT_EQ(a.height, c.area.height);
    }
}

} // namespace
