// One movie opened for the clip list (see ClipMovies), released when the
// list is done with it.
#pragma once

#include "platform/ui/Picture.h"

#include <cstdint>
#include <memory>

class ClipMovie {
public:
    virtual ~ClipMovie() = default;
    // Length in seconds.
    virtual double Duration() = 0;
    // Moves the current time, in seconds.
    virtual void SetPosition(double seconds) = 0;
    // The frame at the current time; null when the movie gives none (a
    // movie without video).
    virtual std::shared_ptr<ui::Picture> Picture() = 0;
    // Length in the movie's own time units.
    virtual int64_t TimeDuration() = 0;
    // Bytes of media data in a span given in the movie's time units.
    virtual int64_t DataSize(int64_t start, int64_t duration) = 0;
};
