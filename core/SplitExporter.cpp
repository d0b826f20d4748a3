#include "core/SplitExporter.h"

#include "core/RunProgress.h"
#include "platform/ui/Text.h"

bool SplitExporter::ProgressUpdatePercent(double p)
{
    // No sign test: a negative share counts back from the segment's start.
    // The sum is held to the 32-bit range rather than overflowing.
    const double value = static_cast<double>(static_cast<std::int64_t>(whatIndex) * 100) + ui::Round(p * 100);
    if (ReportingTo())
        ReportingTo()->updateProgress(ui::ToInt32(value));
    return false;
}

void SplitExporter::ProgressOpen()
{
    if (ReportingTo())
        ReportingTo()->SetProgressText("Exporting clip " + ui::Str(static_cast<std::int64_t>(whatIndex) + 1) + "...");
}
