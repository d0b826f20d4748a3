// Where the exports of a run report how far they are: the run that opens
// the progress sheet hands it down to its exporter for each export
// (RunExporter), so progress goes from the export to the run's own sheet
// and to nothing else. A run without a window hands none down.
//
// Called on the event loop's thread, from inside the export call.
#pragma once

#include <cstdint>
#include <string>

class RunProgress {
public:
    virtual ~RunProgress() = default;
    // `value` out of the maximum the run set; a negative value changes
    // nothing.
    virtual void updateProgress(std::int32_t value) = 0;
    // The line that says what is being done ("Exporting clip 2...").
    virtual void SetProgressText(const std::string& text) = 0;
};
