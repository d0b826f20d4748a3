#include "core/ExportFormat.h"

#include "core/Globals.h"
#include "platform/media/ExportComponent.h"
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
    table.emplace_back("QuickTime Movie", "MooV", "appl", "mov");
    table.emplace_back("3G", "3gpp", "appl", "3gp");
    table.emplace_back("AIFF", "AIFF", "musi", "aif");
    table.emplace_back("Apple TV", "M4VH", "appl", "m4v");
    table.emplace_back("AU", "ULAW", "soun", "mov");
    table.emplace_back("AVI", "VfW ", "appl", "avi");
    table.emplace_back("DivX", "VfW ", "DARC", "divx");
    table.emplace_back("DV Stream", "dvc!", "appl", "dv");
    table.emplace_back("FLC", "FLC ", "appl", "flc");
    table.emplace_back("Hinted Movie", "MooV", "hint", "mov");
    table.emplace_back("Image Sequence", "grex", "appl", "png");
    table.emplace_back("iPhone", "M4VH", "appl", "m4v");
    table.emplace_back("iPhone (Cellular)", "iphE", "appl", "3gp");
    table.emplace_back("iPod", "M4V ", "appl", "m4v");
    table.emplace_back("MPEG-4", "mpg4", "appl", "mp4");
    table.emplace_back("Wave", "WAVE", "soun", "wav");
    table.emplace_back("Windows Media", "ASF_", "TELE", "wmv");
    table.emplace_back("--", "", "", "");

    for (auto component = next(); component; component = next()) {
        bool listed = false;
        for (const ExportFormat& row : table) {
            ui::YieldToEventLoop();
            if (row.Title == component->name) {
                listed = true;
                break;
            }
        }
        if (!listed)
            table.emplace_back(component->name, component->subType, component->manufacturer, "");
        ui::YieldToEventLoop();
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
