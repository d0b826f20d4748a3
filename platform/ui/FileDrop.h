// Files dropped from the desktop's file manager, as the toolkit carries
// them: shared by the windows and the list boxes that take drops.
#pragma once

#include "platform/ui/DragItem.h"

class QMimeData;

namespace ui {

// Whether the drop carries at least one local file.
bool HasLocalFiles(const QMimeData* mime);

// The drop's items in drag order; an item that is no local file carries no
// file.
DragItem DragItemOf(const QMimeData& mime);

}  // namespace ui
