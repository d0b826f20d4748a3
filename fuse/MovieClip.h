// One movie of the fuse window's list: the file, a thumbnail taken from the
// middle of the movie, its media data size and its length.
//
// Made only by ClipList::AddClip, which fills every field before the record
// enters the list. The record owns its thumbnail; the file is a reference.
#pragma once

#include "platform/ui/FolderItem.h"
#include "platform/ui/Picture.h"

#include <cstdint>
#include <memory>

struct MovieClip {
    ui::FolderItem path; // the movie file
    std::shared_ptr<ui::Picture> preview; // 45 x 34, 32 bits; never null in the list
    int64_t size = 0; // bytes of media data
    double length = 0; // seconds
};
