// The popup of export formats that the split and fuse windows hold (each as
// FormatPop). It lists Globals::ExporterTypes, row for row, and restores and
// stores its selected row under the preference exportFormat.
#pragma once

#include "platform/ui/PopupMenu.h"

#include <string>

class FormatPopup : public ui::PopupMenu {
public:
    std::string ClassName() const override { return "FormatPopup"; }

    // Fills the rows (a separator for each "--" row) and selects the stored
    // row, which raises Change. A missing, out-of-range or separator row
    // selects row 0.
    void Event_Open() override;
    // Stores the selected row in the preference table.
    void Event_Close() override;
};
