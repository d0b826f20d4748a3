/*
 * Keeps the open component, its settings and the source files between exports, and wraps one
 * export run. It fails at once without a component, and forwards progress to the subclass's hooks
 * only when Progress() is 2. RunExport runs while an export is counted as under way. Afterwards
 * the sources close unless kept, and the status and stream actions are stored for LastError,
 * LastFailure, LastVideo and LastAudio.
 */
#include "platform/media/export/MovieExporter.h"

#include "platform/media/export/ExportStop.h"
#include "platform/media/source/Movie.h"
#include "platform/ui/EventLoop.h"

namespace media {

namespace {

// Set once at start, read when a settings dialog is asked for: the event
// loop's thread.
ExportSettingsEditor& DefaultEditor()
{
    // A function-local static, built on first use rather than at static initialisation.
    static ExportSettingsEditor editor;
    return editor;
}

ExportStatus NoFormatOpen()
{
    return ExportStatus::Failed(ExportError::kNoExporter, ExportStep::Plan, "No export format is open.");
}

} // namespace

void MovieExporter::SetDefaultSettingsEditor(ExportSettingsEditor editor) { DefaultEditor() = std::move(editor); }

MovieExporter::MovieExporter() : yield_([] { ui::YieldToEventLoop(); }) {}

MovieExporter::~MovieExporter() = default;

bool MovieExporter::OpenExporter(const std::string& subType, const std::string& manufacturer)
{
    const ExportComponent* found = FindExportComponent(subType, manufacturer);
    // Reopening the same component keeps the settings the user chose; a different one, or none,
    // resets them.
    if (found != component_)
        settings_ = ExportSettings{};
    component_ = found;
    lastFailure_ = found ? ExportStatus()
                         : ExportStatus::Failed(ExportError::kNoExporter, ExportStep::Plan,
                                                "No export format has the codes " + subType + " and " + manufacturer +
                                                    ".");
    return found != nullptr;
}

bool MovieExporter::SetupDialog(const Movie& sample)
{
    if (!component_) {
        lastFailure_ = NoFormatOpen();
        return false;
    }
    // The dialog edits a copy, so that a cancelled dialog leaves the kept settings unchanged.
    ExportSettings edited = settings_;
    const ExportSettingsEditor& editor = editor_ ? editor_ : DefaultEditor();
    // With no editor set anywhere this answers false and leaves lastFailure_ as it was.
    if (!editor || !editor(*component_, sample, edited))
        return false;
    settings_ = edited;
    return true;
}

void MovieExporter::KeepSourcesOpen(bool keep)
{
    keepSources_ = keep;
    if (!keep)
        sources_.CloseAll();
}

std::string MovieExporter::FileNameExtension() const
{
    return component_ ? component_->extension : std::string();
}

bool MovieExporter::ExportToFile(const Movie& movie, const std::string& path)
{
    // Cleared first, so that a failure before the export reports None for both streams.
    lastVideo_ = lastAudio_ = StreamAction::None;
    if (!component_) {
        lastFailure_ = NoFormatOpen();
        return false;
    }
    class Observer : public ExportObserver {
    public:
        explicit Observer(MovieExporter& exporter) : exporter_(exporter) {}
        bool Progress(double fraction) override
        {
            return exporter_.progress_ == 2 && exporter_.ProgressUpdatePercent(fraction);
        }
        void Yield() override
        {
            if (exporter_.yield_)
                exporter_.yield_();
        }

    private:
        MovieExporter& exporter_;
    } observer(*this);

    const std::vector<MovieSegment> segments = movie.Timeline();
    // Read once, so that ProgressOpen and ProgressClose come in pairs even when a hook changes
    // progress_ during the export.
    const bool reporting = progress_ == 2;
    if (reporting)
        ProgressOpen();
    ExportResult result;
    {
        // Scoped to RunExport alone: a signal that comes afterwards, while sources close and
        // ProgressClose runs, ends the process at once as ExportStop.h describes.
        const ExportUnderWay underWay;
        result = RunExport(*component_, settings_, segments, path, observer, sources_);
    }
    // Runs after failures too, so that a failed export leaves no sources open unless they are
    // kept.
    if (!keepSources_)
        sources_.CloseAll();
    if (reporting)
        ProgressClose();
    lastFailure_ = result.status;
    lastVideo_ = result.video;
    lastAudio_ = result.audio;
    return result.status.Ok();
}

} // namespace media
