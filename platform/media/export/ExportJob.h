// One export: writes an edit list through an export component into a file.
// Runs on the calling thread; reports progress and yields through the
// observer between chunks of work. The output is written under a temporary
// name in the target's folder and moved over the target only when it is
// complete; on failure the temporary file is removed and the target is left
// as it was.
//
// The stages, each a class of its own: ExportPlan (which way each stream
// goes, what each segment reads), ExportOutput (the file, its temporary
// name and commit), EncoderSetup (the encoders), SegmentReader (a source's
// packets), VideoWriter and SoundWriter (the streams written) and
// ExportProgress.
#pragma once

#include "platform/media/codec/ExportComponent.h"
#include "platform/media/codec/ExportSettings.h"
#include "platform/media/export/ExportPlan.h"
#include "platform/media/export/ExportProgress.h"
#include "platform/media/source/Movie.h"
#include "platform/media/source/SourceFiles.h"

#include <string>
#include <vector>

namespace media {

struct ExportResult {
    ExportStatus status; // what failed, where and why; Ok on success
    StreamAction video = StreamAction::None;
    StreamAction audio = StreamAction::None;
};

ExportResult RunExport(const ExportComponent& component, const ExportSettings& settings,
                       const std::vector<MovieSegment>& segments, const std::string& target,
                       ExportObserver& observer, SourceFiles& files);
// `files`: the source files open from earlier segments and exports; the
// export reads through them and leaves the files it read open there.

} // namespace media
