/*
 * Hands each kept file to one reader at a time. Files are matched by path, size and modification
 * time.
 */
#include "platform/media/source/SourceFiles.h"

namespace media {

SourceFiles::Open SourceFiles::Take(const MediaIndex& index)
{
    for (auto it = open_.begin(); it != open_.end(); ++it)
        if (it->path == index.path && it->size == index.fileSize && it->time == index.fileTime) {
            Open open = std::move(it->open);
            open_.erase(it);
            return open;
        }
    return {};
}

void SourceFiles::Keep(const MediaIndex& index, Open open)
{
    // A file that never opened is not kept.
    if (!open.input)
        return;
    // When the set is full, the front entry (the least recently kept) is closed to make room.
    if (open_.size() >= kMostOpen)
        open_.erase(open_.begin());
    open_.push_back(OpenFile{index.path, index.fileSize, index.fileTime, std::move(open)});
}

} // namespace media
