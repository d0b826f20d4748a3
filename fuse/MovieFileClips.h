// The clip list's movies as real files, opened through the movie layer.
#pragma once

#include "fuse/ClipMovies.h"

#include <memory>

class MovieFileClips : public ClipMovies {
public:
    std::unique_ptr<ClipMovie> OpenEditableMovie(const ui::FolderItem& file) override;
};
