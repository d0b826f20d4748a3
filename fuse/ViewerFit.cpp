#include "fuse/ViewerFit.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

constexpr int boxLeft = 316;
constexpr int boxTop = 223;
constexpr int boxWidth = 320;
constexpr int boxHeight = 240;

// Discards the fraction; a value that is not a number, or is beyond the
// range of int (a frame of height 0 makes the ratio infinite), is bounded.
int whole(double v)
{
    if (std::isnan(v))
        return 0;
    if (v >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (v <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(v);
}

} // namespace

ViewerFit FitViewer(int movieWidth, int movieHeight)
{
    ViewerFit f;
    const double r = double(movieWidth) / double(movieHeight);

    // First the width: a wider frame is brought down to the box's width.
    if (movieWidth > boxWidth) {
        f.width = boxWidth;
        f.left = boxLeft;
        f.height = whole(boxWidth * (1 / r));
    } else {
        f.width = movieWidth;
        f.left = whole((boxWidth - movieWidth) / 2.0 + boxLeft);
        f.height = movieHeight;
    }

    // Then the height: a frame still too high is brought down to the box's
    // height and centred across.
    if (f.height > boxHeight) {
        f.height = boxHeight;
        f.top = boxTop;
        f.width = whole(boxHeight * r);
        f.left = whole((boxWidth - f.width) / 2.0 + boxLeft);
    } else {
        f.top = whole((boxHeight - f.height) / 2.0 + boxTop);
    }
    return f;
}
