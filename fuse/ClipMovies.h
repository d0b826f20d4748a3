// How the clip list reaches movie files. The program opens real movies;
// tests put a scripted source in its place.
#pragma once

#include "platform/ui/FolderItem.h"
#include "platform/ui/Picture.h"

#include <cstdint>
#include <memory>

// One movie opened for the clip list, released when the list is done with it.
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

class ClipMovies {
public:
    virtual ~ClipMovies() = default;
    // The file opened as a movie, null when it does not open as one.
    virtual std::unique_ptr<ClipMovie> OpenEditableMovie(const ui::FolderItem& file) = 0;
    // A new blank picture, null when it cannot be made.
    virtual std::shared_ptr<ui::Picture> NewPicture(int width, int height, int depth);
};
