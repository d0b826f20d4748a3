// The split window's exporter: names the segment being exported on the
// progress sheet and reports each segment's progress as a share of the
// whole split (100 per segment).
#pragma once

#include "core/RunExporter.h"

#include <cstdint>
#include <string>

class SplitExporter : public RunExporter {
public:
    // Called during each segment's export with the share done, 0 to 1:
    // passes whatIndex * 100 plus the rounded percentage to the run's
    // sheet. Returns false (the export goes on).
    bool ProgressUpdatePercent(double p) override;
    // Called when a segment's export begins: "Exporting clip <n>..." on the
    // sheet, n counted from 1.
    void ProgressOpen() override;

    // Zero-based index of the segment being exported; the split engine sets
    // it before each export.
    std::int32_t whatIndex = 0;
    // Text between the root name and the number of segment file names.
    std::string sep;
    // Extension of the segment files, without the dot; empty: the
    // exporter's own.
    std::string ext;
};
