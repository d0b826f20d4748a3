// Writing a planned split (SplitPlan.h) into a folder, one movie file per
// segment, through the export run that the fuse window uses too. The split
// window and `corvantel-media split` both write through here.
//
// Everything runs on the event loop's thread.
#pragma once

#include "core/RunResult.h"
#include "split/SplitPlan.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace media {
class Movie;
class MovieExporter;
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

// What a split leaves in the folder for each planned file name: the movie
// file of that name, or, where the exporter writes a picture sequence, its
// numbered pictures beside that name ("take1_00001.png" ... for
// "take1.png"), the name itself staying unused.
struct SplitOutput {
    bool pictures = false;
    std::string pictureExtension; // without the dot
};
SplitOutput OutputOf(const media::MovieExporter& exporter);

// Whether `name` is one of the numbered pictures of the planned file name
// `planned`: its stem, "_", five digits or more, "." and the extension.
bool IsPictureOf(const std::string& name, const std::string& planned, const std::string& extension);

// The numbered pictures of the planned file name in the folder, by name.
std::vector<ui::FolderItem> PicturesOf(const ui::FolderItem& folder, const std::string& planned,
                                       const std::string& extension);

// The files in the folder that writing the plan would replace: movie files
// of the planned names, or every numbered picture of theirs.
std::vector<ui::FolderItem> ExistingFiles(const SplitPlan& plan, const ui::FolderItem& folder,
                                          const SplitOutput& output = {});

// The message that refuses a plan one of whose files would replace the
// source movie itself (the same file under any name); empty when none would.
std::string RefuseToReplaceSource(const SplitPlan& plan, const ui::FolderItem& folder, const std::string& sourcePath,
                                  const SplitOutput& output = {});

// Before a split writes into the folder the user chose: shows the refusal
// when a file would be the source movie, and asks once, naming how many,
// before files of the plan's names (or their pictures) are replaced
// ("Replace" or "Cancel"). True when the split may write.
bool ConfirmDestination(const SplitPlan& plan, const ui::FolderItem& folder, const std::string& sourcePath,
                        const SplitOutput& output = {});

// Writes the segments in order, each from the one opened source, setting
// the exporter's whatIndex before each; `written` hears of every planned
// file as soon as its segment is complete (for a picture sequence the name
// the pictures are numbered after). A segment's earlier pictures, which
// the user agreed to replace, are set aside while it is written: they go
// once the new ones are there and come back when it fails. Returns Done,
// the failure of the first segment that failed (the files before it stay;
// nothing of it does), or Stopped when the run stopped between segments.
RunResult WriteSplit(ExportRun& run, SplitExporter& exporter, const media::Movie& source, const SplitPlan& plan,
                       const ui::FolderItem& folder,
                       const std::function<void(size_t index, const ui::FolderItem& file)>& written);

// The message of a split that failed: for a file that cannot be created,
// or a failure that nothing else names (an exception). A failed export
// shows through ShowExportFailure (RunResult.h).
std::string CannotCreateSegmentText();
std::string UnknownSplitErrorText();
