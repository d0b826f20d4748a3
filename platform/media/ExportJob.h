// One export: writes an edit list through an export component into a file.
// Runs on the calling thread; reports progress and yields through the
// observer between chunks of work. The output is written under a temporary
// name in the target's folder and moved over the target only when it is
// complete; on failure the temporary file is removed and the target is left
// as it was.
#pragma once

#include "platform/media/ExportComponent.h"
#include "platform/media/ExportSettings.h"
#include "platform/media/Movie.h"

#include <string>
#include <vector>

namespace media {

enum class StreamAction { None, Copy, Encode };

struct ExportResult {
    int error = 0; // ExportError number, 0 on success
    StreamAction video = StreamAction::None;
    StreamAction audio = StreamAction::None;
};

class ExportObserver {
public:
    virtual ~ExportObserver() = default;
    // Fraction done, 0 .. 1, rising. True asks the export to stop.
    virtual bool Progress(double fraction) = 0;
    // Lets the event loop run between chunks.
    virtual void Yield() = 0;
};

ExportResult RunExport(const ExportComponent& component, const ExportSettings& settings,
                       const std::vector<MovieSegment>& segments, const std::string& target,
                       ExportObserver& observer);

const char* StreamActionName(StreamAction action);

} // namespace media
