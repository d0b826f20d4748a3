// Application-wide state shared by the windows.
//
// Everything here is used on the event loop's thread only.
#pragma once

#include "core/ExportFormat.h"

#include <cstdint>
#include <memory>
#include <string>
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
// next run or the end of the program. Only the run sets it, and nothing in
// the program reads it: a run hands its sheet to its exporter itself.
inline std::shared_ptr<Progress> progressWin;

// The export formats of the format popups: row i of a popup is element i.
// Filled once when the application opens, before any window exists, and
// never changed afterwards.
inline std::vector<ExportFormat> ExporterTypes;

// Lets go of the windows and the format table above, at the end of the
// program.
void Release();

// The movie's frame rate in frames per second: its time scale divided by the
// duration of the video sample that follows the first one; 29.97 when the
// movie cannot tell (no video, no key frame, no usable duration).
double calcFPS(const media::Movie& movie);

// The time code of a time in seconds at a frame rate: HH:MM:SS:FF (hours,
// minutes, whole seconds, the frame within the second), or HH:MM:SS.ss
// (seconds with two decimals) while the preference "fractions" is "1". Each
// field has at least two digits; hours above 99 show with more. A seconds
// value that rounds up to 60.00 stays in the seconds field. In the frames
// form a time within half a millisecond below a frame's start counts as
// that frame. A negative time shows with a leading minus sign.
std::string calcLength(double seconds, double fps);

// A byte count as whole kilobytes ("1,024 KB") up to 1024 KB, above that as
// megabytes with up to two decimals computed from the whole kilobytes
// ("2.38 MB"). 64-bit, so files of 2 GiB and more show their real size.
std::string calcSize(std::int64_t bytes);

} // namespace Globals
