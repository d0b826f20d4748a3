// The file types the open and save dialogs filter by: any file, and plain
// text with the extensions of common text and source files.
#pragma once

#include "platform/ui/FileType.h"

namespace FileTypes {

// Builds both file types; the start routine calls it once. The accessors
// build them on their first call as well, so the order of start-up does not
// matter to them.
void Define();

// Drops both file types at the end of the run.
void Release();

// "special/any": any file, no extensions.
const ui::FileType& SpecialAny();
// "text/plain": 17 extensions of text and source files.
const ui::FileType& Text();

} // namespace FileTypes
