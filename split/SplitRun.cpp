#include "split/SplitRun.h"

#include "core/ExportRun.h"
#include "core/SplitExporter.h"
#include "platform/media/source/EditableMovie.h"
#include "platform/media/source/Movie.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FolderItem.h"
#include "platform/ui/Text.h"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>

double findKeyTime(const media::Movie& movie, double seconds)
{
    const std::int64_t scale = movie.TimeScale();
    if (scale <= 0)
        return -1;
    // Units before the asked time round down, so a key frame exactly there
    // is still found at or after it.
    const double units = std::floor(seconds * static_cast<double>(scale));
    std::int64_t time = 0;
    if (units >= static_cast<double>(std::numeric_limits<std::int64_t>::max()))
        return -1;
    if (units > 0)
        time = static_cast<std::int64_t>(units);
    std::int64_t duration = 0;
    if (!movie.NextKeyFrame(time, duration) || time < 0)
        return -1;
    return static_cast<double>(time) / static_cast<double>(scale);
}

KeyFrameFinder KeyFramesOf(const std::shared_ptr<const media::Movie>& movie)
{
    if (!movie || !movie->HasVideo())
        return {};
    return [movie](double seconds) { return findKeyTime(*movie, seconds); };
}

std::string RefuseToReplaceSource(const SplitPlan& plan, const ui::FolderItem& folder, const std::string& sourcePath)
{
    for (const PlannedSegment& segment : plan.segments) {
        const ui::FolderItem file = folder.Child(segment.fileName);
        std::error_code error;
        if (file.Exists() && std::filesystem::equivalent(file.AbsolutePath(), sourcePath, error))
            return "Error: The file " + segment.fileName +
                   " would replace the movie you are splitting. Choose another folder or root name.";
    }
    return "";
}

std::vector<ui::FolderItem> ExistingFiles(const SplitPlan& plan, const ui::FolderItem& folder)
{
    std::vector<ui::FolderItem> files;
    for (const PlannedSegment& segment : plan.segments) {
        ui::FolderItem file = folder.Child(segment.fileName);
        if (file.Exists())
            files.push_back(std::move(file));
    }
    return files;
}

bool ConfirmDestination(const SplitPlan& plan, const ui::FolderItem& folder, const std::string& sourcePath)
{
    const std::string refusal = RefuseToReplaceSource(plan, folder, sourcePath);
    if (!refusal.empty()) {
        ui::MsgBox(refusal);
        return false;
    }
    const std::vector<ui::FolderItem> existing = ExistingFiles(plan, folder);
    if (existing.empty())
        return true;
    ui::MessageDialog ask;
    ask.Icon = ui::MessageIcon::Caution;
    if (existing.size() == 1) {
        ask.Message = "A file named \"" + existing.front().Name() + "\" already exists in \"" + folder.Name() +
                      "\". Do you want to replace it?";
        ask.Explanation = "Replacing it overwrites its contents.";
    } else {
        ask.Message = ui::Str(static_cast<std::int64_t>(existing.size())) +
                      " files with the names of the new clips already exist in \"" + folder.Name() +
                      "\". Do you want to replace them?";
        ask.Explanation = "Replacing them overwrites their contents.";
    }
    ask.ActionButton = {"Replace", true};
    ask.CancelButton = {"Cancel", true};
    return ask.ShowModal() == &ask.ActionButton;
}

std::string WriteSplit(ExportRun& run, SplitExporter& exporter, const media::Movie& source, const SplitPlan& plan,
                       const ui::FolderItem& folder,
                       const std::function<void(size_t index, const ui::FolderItem& file)>& written)
{
    // Every segment reads the same movie: it is opened once for all of
    // them and closed on every way out.
    class SourceKeptOpen {
    public:
        explicit SourceKeptOpen(media::MovieExporter& exporter) : exporter_(exporter) { exporter_.KeepSourcesOpen(true); }
        ~SourceKeptOpen() { exporter_.KeepSourcesOpen(false); }
        SourceKeptOpen(const SourceKeptOpen&) = delete;
        SourceKeptOpen& operator=(const SourceKeptOpen&) = delete;

    private:
        media::MovieExporter& exporter_;
    } keptOpen(exporter);
    for (size_t i = 0; i < plan.segments.size(); ++i) {
        const PlannedSegment& segment = plan.segments[i];
        const ui::FolderItem file = folder.Child(segment.fileName);
        exporter.whatIndex = static_cast<std::int32_t>(i);
        const std::string result = run.Piece(file.AbsolutePath(), exporter, "Error: The movie file could not be created",
                                             [&](const std::shared_ptr<media::EditableMovie>& movie) {
                                                 movie->AppendMovieSegment(source, segment.start, segment.length);
                                                 return std::string("SUCCESS");
                                             });
        if (result != "SUCCESS")
            return result;
        if (written)
            written(i, file);
        if (run.Stopped())
            return "";
    }
    return "SUCCESS";
}

std::string UnknownSplitErrorText()
{
    return std::string("An unkown error has occurred") + '\r' +
           "Most likely your movie file is a format that is incompatible with FFmpeg. To remedy this problem, you might "
           "be able to find a FFmpeg plugin that will enable Corvantel to deal with these types of media files.";
}
