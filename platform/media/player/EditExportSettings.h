// The exporter's settings edited in the settings dialog: what the program
// gives its exporters (MovieExporter::SetDefaultSettingsEditor). Declared
// apart from the dialog so that the program can hand it over without the
// toolkit's headers.
#pragma once

#include "platform/media/codec/ExportComponent.h"
#include "platform/media/codec/ExportSettings.h"

namespace media {

class Movie;

// Runs ExportSettingsDialog modally through the program's dialog interface
// (ui::RunModalDialog, named "Export Settings"). True when the user
// accepted; `settings` then holds the choice. The event loop's thread.
bool EditExportSettings(const ExportComponent& component, const Movie& sample, ExportSettings& settings);

} // namespace media
