#include "core/MyExporter.h"

#include "core/Globals.h"
#include "core/Progress.h"
#include "platform/ui/Text.h"

bool MyExporter::ProgressUpdatePercent(double p)
{
    if (p >= 0 && Globals::progressWin)
        Globals::progressWin->updateProgress(ui::ToInt32(ui::Ceil(p * 100)));
    return false;
}
