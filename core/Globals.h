// Application-wide state shared by the windows.
//
// Everything here is used on the event loop's thread only.
#pragma once

#include "core/ExportFormat.h"

#include <vector>

class splitClip;
class fuseClips;
class Progress;

namespace Globals {

// The open split window, or null. Not owning: the window owns itself, and its
// Close event sets this to null whatever it then points to.
inline splitClip* splitWin = nullptr;

// The open fuse window, or null; the same rule as splitWin. The hand-over
// after a split stores a new fuse window here in place of any earlier one.
inline fuseClips* fuseWin = nullptr;

// The progress sheet of the current or last run; each run replaces it.
inline Progress* progressWin = nullptr;

// The export formats of the format popups: row i of a popup is element i.
// Filled once when the application opens, before any window exists, and
// never changed afterwards.
inline std::vector<ExportFormat> ExporterTypes;

} // namespace Globals
