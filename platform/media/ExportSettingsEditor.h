// How an exporter's settings are edited: an interface, so that tests (and
// a program-wide dialog service) can stand in for the Qt dialog.
#pragma once

#include "platform/media/ExportComponent.h"
#include "platform/media/ExportSettings.h"

#include <memory>

namespace media {

class Movie;

class ExportSettingsEditor {
public:
    virtual ~ExportSettingsEditor() = default;
    // Shows the settings the component can use for the sample movie, modal.
    // True when the user accepted; `settings` then holds the choice.
    virtual bool Edit(const ExportComponent& component, const Movie& sample, ExportSettings& settings) = 0;
};

// The Qt dialog (ExportSettingsDialog), run modally through the program's
// dialog interface (ui::RunModalDialog, named "Export Settings").
std::shared_ptr<ExportSettingsEditor> DialogSettingsEditor();

} // namespace media
