// The fuse window's exporter: turns the export's progress into the progress
// sheet's bar and times.
#pragma once

#include "platform/media/export/MovieExporter.h"

class MyExporter : public media::MovieExporter {
public:
    // Called during the export with the share done, 0 to 1: passes it as
    // a whole percentage (rounded up) to Globals::progressWin. Negative
    // shares are ignored. Returns false (the export goes on).
    bool ProgressUpdatePercent(double p) override;
};
