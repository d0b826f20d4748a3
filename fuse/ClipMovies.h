// How the clip list reaches movie files. The program opens real movies;
// tests put a scripted source in its place.
#pragma once

#include "fuse/ClipMovie.h"
#include "platform/ui/FolderItem.h"
#include "platform/ui/Picture.h"

#include <memory>

class ClipMovies {
public:
    virtual ~ClipMovies() = default;
    // The file opened as a movie, null when it does not open as one.
    virtual std::unique_ptr<ClipMovie> OpenEditableMovie(const ui::FolderItem& file) = 0;
    // A new blank picture, null when it cannot be made.
    virtual std::shared_ptr<ui::Picture> NewPicture(int width, int height, int depth);
};
