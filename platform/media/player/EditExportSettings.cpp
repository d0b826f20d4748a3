/*
 * Shows the export settings dialog modally and writes its settings back only when the user
 * accepts; on cancel `settings` is left untouched.
 */
#include "platform/media/player/EditExportSettings.h"

#include "platform/media/player/ExportSettingsDialog.h"
#include "platform/ui/Dialogs.h"

namespace media {

bool EditExportSettings(const ExportComponent& component, const Movie& sample, ExportSettings& settings)
{
    ExportSettingsDialog dialog(component, sample, settings);
    if (!ui::RunModalDialog(dialog, "Export Settings"))
        return false;
    settings = dialog.Settings();
    return true;
}

} // namespace media
