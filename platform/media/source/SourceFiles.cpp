#include "platform/media/source/SourceFiles.h"

namespace media {

InputContextPtr SourceFiles::Take(const MediaIndex& index)
{
    for (auto it = open_.begin(); it != open_.end(); ++it)
        if (it->path == index.path && it->size == index.fileSize && it->time == index.fileTime) {
            InputContextPtr input = std::move(it->input);
            open_.erase(it);
            return input;
        }
    return nullptr;
}

void SourceFiles::Keep(const MediaIndex& index, InputContextPtr input)
{
    if (!input)
        return;
    if (open_.size() >= kMostOpen)
        open_.erase(open_.begin());
    open_.push_back(OpenFile{index.path, index.fileSize, index.fileTime, std::move(input)});
}

} // namespace media
