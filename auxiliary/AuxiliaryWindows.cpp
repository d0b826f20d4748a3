#include "auxiliary/AuxiliaryWindows.h"

#include "auxiliary/AboutCorvantel.h"
#include "auxiliary/UpdateChecker.h"
#include "auxiliary/prefs.h"
#include "core/WindowFactories.h"

#include "BuildSettings.h"

void RegisterAuxiliaryWindows()
{
    WindowFactories::prefs = [] { prefs::Instance()->Show(); };
    WindowFactories::about = [] { AboutCorvantel::Instance()->Show(); };
    WindowFactories::updateCheck = [](bool showNegativeResult) {
        UpdateChecker::Start(showNegativeResult, BuildSettings::UpdateUrl);
    };
}
