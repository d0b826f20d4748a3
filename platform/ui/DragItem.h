// The items of a drop: a chain walked with NextItem, each of which may carry
// a file.
#pragma once

#include "platform/ui/FolderItem.h"

#include <string>
#include <vector>

namespace ui {

class DragItem {
public:
    // One entry per dragged item: the file's absolute path, or an empty text
    // for an item that carries no file.
    explicit DragItem(std::vector<std::string> paths);

    bool FolderItemAvailable() const;
    // The current item's file (an item that refers to nothing when the
    // item carries no file), and its absolute path ("" then).
    ui::FolderItem FolderItem() const;
    std::string FolderItemPath() const;
    // Moves to the next item of the drag; false when there is none.
    bool NextItem();

    // Every item's path, in drag order.
    const std::vector<std::string>& Paths() const { return paths_; }

private:
    std::vector<std::string> paths_;
    size_t current_ = 0;
};

}  // namespace ui
