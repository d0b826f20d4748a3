#include "core/ExportFormat.h"

#include "core/Globals.h"
#include "platform/media/codec/ExportComponent.h"
#include "platform/ui/EventLoop.h"

#include <cstddef>
#include <utility>

ExportFormat::ExportFormat(std::string title, std::string fileType, std::string creator, std::string extension)
    : FileType(std::move(fileType)), Creator(std::move(creator)), Extension(std::move(extension)), Title(std::move(title))
{
}

void BuildExporterTypes(std::vector<ExportFormat>& table,
                        const std::function<std::optional<ExportComponent>()>& next)
{
    // The fixed rows are the platform's well-known components, so a row's
    // codes always name a component that exists (or, for FLC, one this
    // build cannot write).
    for (const media::ExportComponent& known : media::WellKnownExportComponents())
        table.emplace_back(known.name, known.subType, known.manufacturer, known.extension);
    table.emplace_back("--", "", "", "");

    for (auto component = next(); component; component = next()) {
        bool listed = false;
        for (const ExportFormat& row : table) {
            ui::YieldToEventLoop();
            // A quit during the launch: the table is not needed any more.
            if (ui::ProgramClosing())
                return;
            if (row.Title == component->name) {
                listed = true;
                break;
            }
        }
        if (!listed)
            table.emplace_back(component->name, component->subType, component->manufacturer, "");
        ui::YieldToEventLoop();
        if (ui::ProgramClosing())
            return;
    }
}

void FillExporterTypes()
{
    const std::vector<media::ExportComponent>& installed = media::InstalledExportComponents();
    std::size_t at = 0;
    BuildExporterTypes(Globals::ExporterTypes, [&]() -> std::optional<ExportComponent> {
        if (at == installed.size())
            return std::nullopt;
        const media::ExportComponent& component = installed[at++];
        return ExportComponent{component.name, component.subType, component.manufacturer};
    });
}
