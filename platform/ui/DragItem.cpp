/*
 * Steps a cursor forward through a drop's paths; an empty path stands for an item without a file.
 */
#include "platform/ui/DragItem.h"

namespace ui {

DragItem::DragItem(std::vector<std::string> paths) : paths_(std::move(paths)) {}

bool DragItem::FolderItemAvailable() const { return current_ < paths_.size() && !paths_[current_].empty(); }

std::string DragItem::FolderItemPath() const { return current_ < paths_.size() ? paths_[current_] : std::string(); }

FolderItem DragItem::FolderItem() const
{
    return FolderItemAvailable() ? ui::FolderItem(paths_[current_]) : ui::FolderItem();
}

bool DragItem::NextItem()
{
    // At the last item the cursor stays where it is, so FolderItem still reads that item.
    if (current_ + 1 >= paths_.size())
        return false;
    ++current_;
    return true;
}

}  // namespace ui
