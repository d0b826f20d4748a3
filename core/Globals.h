// Application-wide state shared by the windows.
//
// Everything here is used on the event loop's thread only.
#pragma once

#include "core/ExportFormat.h"

#include <memory>
#include <vector>

namespace media {
class Movie;
}

class splitClip;
class fuseClips;
class Progress;

namespace Globals {

// The open split window, or null. Its Close event sets this to null whatever
// it then points to (the framework holds every open window besides).
inline std::shared_ptr<splitClip> splitWin;

// The open fuse window, or null; the same rule as splitWin. The hand-over
// after a split stores a new fuse window here in place of any earlier one.
inline std::shared_ptr<fuseClips> fuseWin;

// The progress sheet of the current or last run; each run replaces it and
// nothing clears it, so it keeps the last sheet, closed or not, until the
// next run or the end of the program.
inline std::shared_ptr<Progress> progressWin;

// The export formats of the format popups: row i of a popup is element i.
// Filled once when the application opens, before any window exists, and
// never changed afterwards.
inline std::vector<ExportFormat> ExporterTypes;

// The movie's frame rate in frames per second: its time scale divided by the
// duration of the video sample that follows the first one; 29.97 when the
// movie cannot tell (no video, no key frame, no usable duration).
double calcFPS(const media::Movie& movie);

} // namespace Globals
