// The exporter a split or fuse run exports with: its progress events go to
// the progress that the run hands it for the length of each export
// (ExportRun::Piece); outside an export, or when the run has no sheet,
// they go nowhere. The run keeps the progress alive while it exports.
#pragma once

#include "platform/media/export/MovieExporter.h"

class RunProgress;

class RunExporter : public media::MovieExporter {
public:
    // Set by the run around each export; null: nobody to report to.
    void ReportTo(RunProgress* progress) { progress_ = progress; }

protected:
    RunProgress* ReportingTo() const { return progress_; }

private:
    RunProgress* progress_ = nullptr;
};
