// Writing a planned split (SplitPlan.h) into a folder, one movie file per
// segment, through the export run that the fuse window uses too. The split
// window and `corvantel-media split` both write through here.
//
// Everything runs on the event loop's thread.
#pragma once

#include "split/SplitPlan.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace media {
class Movie;
}
namespace ui {
class FolderItem;
}
class ExportRun;
class SplitExporter;

// The time of the first video key frame of the movie at or after `seconds`,
// -1 when there is none. Asked in the movie's time-scale units, counted in
// 64 bits (a 90 kHz clock passes 32 bits after 6.6 hours).
double findKeyTime(const media::Movie& movie, double seconds);

// The planner's key-frame answer for a movie: findKeyTime's, or nothing
// for a movie without video, whose cuts then stay where they are. The key
// frames are read from the movie once, so a plan of many cuts does not read
// its whole index for each.
KeyFrameFinder KeyFramesOf(const std::shared_ptr<const media::Movie>& movie);

// The message that refuses a plan one of whose files would be the source
// movie itself (the same file under any name); empty when none would.
std::string RefuseToReplaceSource(const SplitPlan& plan, const ui::FolderItem& folder, const std::string& sourcePath);

// The files of the plan's names that are already in the folder.
std::vector<ui::FolderItem> ExistingFiles(const SplitPlan& plan, const ui::FolderItem& folder);

// Before a split writes into the folder the user chose: shows the refusal
// when a file would be the source movie, and asks once, naming how many,
// before files of the plan's names are replaced ("Replace" or "Cancel").
// True when the split may write.
bool ConfirmDestination(const SplitPlan& plan, const ui::FolderItem& folder, const std::string& sourcePath);

// Writes the segments in order, each from the one opened source, setting
// the exporter's whatIndex before each; `written` hears of every file as
// soon as it is complete. Returns "SUCCESS", the message of the first
// segment that failed (the files before it stay; nothing of it does), or the
// empty text when the run stopped between segments.
std::string WriteSplit(ExportRun& run, SplitExporter& exporter, const media::Movie& source, const SplitPlan& plan,
                       const ui::FolderItem& folder,
                       const std::function<void(size_t index, const ui::FolderItem& file)>& written);

// The message of a failure that nothing else names (an exception).
std::string UnknownSplitErrorText();
