// One marker of the timeline: where it is drawn, the time it stands for, its
// picture and whether it bounds a shaded span. Plain data.
#pragma once

#include "platform/ui/Picture.h"

#include <cstdint>
#include <memory>

struct SplitPoint {
    SplitPoint(double time, std::int32_t pixel, std::shared_ptr<ui::Picture> picture, bool shaded)
        : pixelStart(pixel), secondStart(time), displayIcon(std::move(picture)), shade(shaded)
    {
    }

    // x of the picture's left edge, in the timeline's coordinates.
    std::int32_t pixelStart;
    // Seconds from the movie's start.
    double secondStart;
    // One of the shared marker pictures (null when it could not be loaded).
    std::shared_ptr<ui::Picture> displayIcon;
    bool shade;
};
