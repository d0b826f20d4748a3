// The fuse window's exporter: turns the export's progress into the progress
// sheet's bar and times.
#pragma once

#include "core/RunExporter.h"

class MyExporter : public RunExporter {
public:
    // Called during the export with the share done, 0 to 1: passes it as
    // a whole percentage (rounded up) to the run's sheet. Negative shares
    // are ignored. Returns false (the export goes on).
    bool ProgressUpdatePercent(double p) override;
};
