#include "core/FormatPopup.h"

#include "core/Globals.h"
#include "core/Preferences.h"
#include "platform/ui/EventLoop.h"
#include "platform/ui/Text.h"

#include <cstddef>

void FormatPopup::Event_Open()
{
    DeleteAllRows();
    for (const ExportFormat& format : Globals::ExporterTypes) {
        if (format.Title == "--")
            AddSeparator();
        else
            AddRow(format.Title);
        if (!ui::YieldToEventLoop(*Owner()))
            return;
    }

    // The windows' change handlers read the format at the selected row, so
    // the row must be a format: a stored row the table no longer has (fewer
    // components installed, an edited file) or a separator gives row 0.
    int row = ui::ToInt32(ui::Val(Preferences::LoadPref("exportFormat")));
    const auto& table = Globals::ExporterTypes;
    if (row < 0 || static_cast<std::size_t>(row) >= table.size() || table[row].Title == "--")
        row = 0;
    SetListIndex(row);
}

void FormatPopup::Event_Close()
{
    Preferences::SavePref("exportFormat", ui::Str(ListIndex()));
}
