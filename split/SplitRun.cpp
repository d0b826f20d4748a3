/*
 * Writes a planned split into a folder and does the checks around it: key-frame lookups for the
 * planner, finding the files the split would replace, asking before replacing them, and the export
 * loop over the segments. findKeyTime asks the movie for each lookup, while KeyFramesOf builds a
 * finder that reads the key-frame list once and searches it. OutputOf decides whether each planned
 * name stands for one movie file or for a numbered picture sequence, and ExistingFiles,
 * RefuseToReplaceSource and ConfirmDestination all look through that choice. WriteSplit keeps the
 * source open across segments and, for picture output, moves a segment's earlier pictures into a
 * hidden folder until its new pictures exist.
 */
#include "split/SplitRun.h"

#include "core/ExportRun.h"
#include "core/SplitExporter.h"
#include "platform/media/source/EditableMovie.h"
#include "platform/media/source/Movie.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FolderItem.h"
#include "platform/ui/Text.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <optional>
#include <utility>

double findKeyTime(const media::Movie& movie, double seconds)
{
    const std::int64_t scale = movie.TimeScale();
    // A time scale of zero or less gives no unit to ask in, so no key frame is reported.
    if (scale <= 0)
        return -1;
    // Units before the asked time round down, so a key frame exactly there
    // is still found at or after it.
    const double units = std::floor(seconds * static_cast<double>(scale));
    std::int64_t time = 0;
    // A time too large for 64 bits cannot be asked. A negative time stays at 0, so a lookup before
    // the movie starts searches from its beginning. For example, at scale 600, 1.2345 s floors to
    // 740 units.
    if (units >= static_cast<double>(std::numeric_limits<std::int64_t>::max()))
        return -1;
    if (units > 0)
        time = static_cast<std::int64_t>(units);
    std::int64_t duration = 0;
    // time is passed in and read back as the key frame's time. A false answer or a negative time
    // means there is none. The duration is not used.
    if (!movie.NextKeyFrame(time, duration) || time < 0)
        return -1;
    // Back to seconds: for example, 1500 units at scale 600 give 2.5.
    return static_cast<double>(time) / static_cast<double>(scale);
}

KeyFrameFinder KeyFramesOf(const std::shared_ptr<const media::Movie>& movie)
{
    // An empty finder makes the planner leave every cut where it is.
    if (!movie || !movie->HasVideo())
        return {};
    const std::int64_t scale = movie->TimeScale();
    // With no usable scale every lookup answers -1. In the segment modes the planner then moves
    // each cut to the stop point, and in clip-list mode no clip moves.
    if (scale <= 0)
        return [](double) { return -1.0; };
    // The key frames in time-scale units, as findKeyTime compares them,
    // read at the first question and shared by every copy of the finder.
    auto keys = std::make_shared<std::vector<std::int64_t>>();
    // Both are held by shared pointers, so every copy of the returned function sees the one read
    // of the key frames.
    auto read = std::make_shared<bool>(false);
    return [movie, keys, read, scale](double seconds) {
        if (!*read) {
            for (double key : movie->KeyFrameTimes())
                keys->push_back(std::llround(key * static_cast<double>(scale)));
            std::sort(keys->begin(), keys->end());
            *read = true;
        }
        // The same flooring and clamping as findKeyTime, so a key frame exactly at the asked time
        // is found.
        const double units = std::floor(seconds * static_cast<double>(scale));
        if (units >= static_cast<double>(std::numeric_limits<std::int64_t>::max()))
            return -1.0;
        const std::int64_t time = units > 0 ? static_cast<std::int64_t>(units) : 0;
        // lower_bound gives the first key at or after the time. For example, with keys {0, 600,
        // 1800} at scale 600, a lookup at 1.2 s (720 units) returns 3.0.
        const auto at = std::lower_bound(keys->begin(), keys->end(), time);
        return at == keys->end() ? -1.0 : static_cast<double>(*at) / static_cast<double>(scale);
    };
}

SplitOutput OutputOf(const media::MovieExporter& exporter)
{
    SplitOutput output;
    // Only an image-sequence component changes the output, and an empty extension falls back to
    // png.
    if (const media::ExportComponent* component = exporter.Component(); component && component->imageSequence) {
        output.pictures = true;
        output.pictureExtension = component->extension.empty() ? "png" : component->extension;
    }
    return output;
}

bool IsPictureOf(const std::string& name, const std::string& planned, const std::string& extension)
{
    const std::string stem = std::filesystem::path(planned).stem().string() + "_";
    const std::string tail = "." + extension;
    // For planned "take1.png" and extension png, the stem is "take1_" and the tail ".png", so
    // "take1_00001.png" passes: at least five characters must lie between them, and the loop below
    // requires each to be a digit.
    if (name.size() < stem.size() + 5 + tail.size() || name.compare(0, stem.size(), stem) != 0 ||
        name.compare(name.size() - tail.size(), tail.size(), tail) != 0)
        return false;
    for (size_t i = stem.size(); i < name.size() - tail.size(); ++i)
        if (name[i] < '0' || name[i] > '9')
            return false;
    return true;
}

std::vector<ui::FolderItem> PicturesOf(const ui::FolderItem& folder, const std::string& planned,
                                       const std::string& extension)
{
    std::vector<std::string> names;
    std::error_code error;
    // An unreadable folder sets error and ends the iteration, so it yields no pictures instead of
    // throwing.
    for (const auto& entry : std::filesystem::directory_iterator(folder.AbsolutePath(), error)) {
        const std::string name = entry.path().filename().string();
        if (IsPictureOf(name, planned, extension))
            names.push_back(name);
    }
    // Sorted by name so that callers always get the same order.
    std::sort(names.begin(), names.end());
    std::vector<ui::FolderItem> pictures;
    for (const std::string& name : names)
        pictures.push_back(folder.Child(name));
    return pictures;
}

namespace {

// A segment's pictures of an earlier split, moved into a hidden folder
// beside them while the new ones are written: removed with that folder by
// Discard() once the new pictures are there, and moved back when the
// object goes without it (the export failed or threw).
class EarlierPictures {
public:
    EarlierPictures(const ui::FolderItem& folder, const std::string& planned, const std::string& extension)
    {
        const std::vector<ui::FolderItem> pictures = PicturesOf(folder, planned, extension);
        // When there are no earlier pictures, no folder is made and the destructor has nothing to
        // do.
        if (pictures.empty())
            return;
        std::string pattern =
            (std::filesystem::path(folder.AbsolutePath()) / ("." + std::filesystem::path(planned).stem().string() +
                                                            "-earlier-XXXXXX"))
                .string();
        // mkdtemp replaces the XXXXXX in the string with a unique suffix and creates the folder,
        // so the string then holds its path. The leading dot hides the folder.
        if (!mkdtemp(pattern.data()))
            return; // they stay, and the export refuses to write over them
        aside_ = pattern;
        for (const ui::FolderItem& picture : pictures) {
            const std::filesystem::path from = picture.AbsolutePath();
            const std::filesystem::path to = std::filesystem::path(aside_) / from.filename();
            std::error_code error;
            std::filesystem::rename(from, to, error);
            // A failed rename stops the moving. Pictures already moved are listed in moved_ and go
            // back in the destructor, and the rest never left.
            if (error)
                return;
            moved_.emplace_back(from, to);
        }
    }
    ~EarlierPictures()
    {
        std::error_code error;
        // Only the moves still listed go back, and errors are ignored so that the destructor
        // cannot throw. After Discard the list is empty, so remove_all deletes the earlier
        // pictures together with their folder.
        for (const auto& [from, to] : moved_)
            std::filesystem::rename(to, from, error);
        if (!aside_.empty())
            std::filesystem::remove_all(aside_, error);
    }
    EarlierPictures(const EarlierPictures&) = delete;
    EarlierPictures& operator=(const EarlierPictures&) = delete;

    // Once the moves are forgotten, the destructor deletes the set-aside pictures instead of
    // restoring them.
    void Discard() { moved_.clear(); }

private:
    std::string aside_;
    std::vector<std::pair<std::filesystem::path, std::filesystem::path>> moved_;
};

} // namespace

std::vector<ui::FolderItem> ExistingFiles(const SplitPlan& plan, const ui::FolderItem& folder,
                                          const SplitOutput& output)
{
    std::vector<ui::FolderItem> files;
    for (const PlannedSegment& segment : plan.segments) {
        // With picture output the planned name itself is never written, so only its numbered
        // pictures count.
        if (output.pictures) {
            for (ui::FolderItem& picture : PicturesOf(folder, segment.fileName, output.pictureExtension))
                files.push_back(std::move(picture));
            continue;
        }
        ui::FolderItem file = folder.Child(segment.fileName);
        if (file.Exists())
            files.push_back(std::move(file));
    }
    return files;
}

std::string RefuseToReplaceSource(const SplitPlan& plan, const ui::FolderItem& folder, const std::string& sourcePath,
                                  const SplitOutput& output)
{
    for (const ui::FolderItem& file : ExistingFiles(plan, folder, output)) {
        std::error_code error;
        // equivalent compares the files themselves, so another path or link to the source is
        // caught too. An error counts as not the same file.
        if (std::filesystem::equivalent(file.AbsolutePath(), sourcePath, error))
            return "Error: The file " + file.Name() +
                   " would replace the movie you are splitting. Choose another folder or root name.";
    }
    return "";
}

bool ConfirmDestination(const SplitPlan& plan, const ui::FolderItem& folder, const std::string& sourcePath,
                        const SplitOutput& output)
{
    // The refusal is checked first, so replacing the source is never offered as a choice.
    const std::string refusal = RefuseToReplaceSource(plan, folder, sourcePath, output);
    if (!refusal.empty()) {
        ui::MsgBox(refusal);
        return false;
    }
    const std::vector<ui::FolderItem> existing = ExistingFiles(plan, folder, output);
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
    // Only the Replace button lets the split write; any other answer returns false.
    return ask.ShowModal() == &ask.ActionButton;
}

RunResult WriteSplit(ExportRun& run, SplitExporter& exporter, const media::Movie& source, const SplitPlan& plan,
                       const ui::FolderItem& folder,
                       const std::function<void(size_t index, const ui::FolderItem& file)>& written)
{
    // Every segment reads the same movie: it is opened once for all of
    // them and closed on every way out.
    class SourceKeptOpen {
    public:
        // Sources stay open for the whole loop and are released in the destructor, also on an
        // early return or an exception.
        explicit SourceKeptOpen(media::MovieExporter& exporter) : exporter_(exporter) { exporter_.KeepSourcesOpen(true); }
        ~SourceKeptOpen() { exporter_.KeepSourcesOpen(false); }
        SourceKeptOpen(const SourceKeptOpen&) = delete;
        SourceKeptOpen& operator=(const SourceKeptOpen&) = delete;

    private:
        media::MovieExporter& exporter_;
    } keptOpen(exporter);
    const SplitOutput output = OutputOf(exporter);
    for (size_t i = 0; i < plan.segments.size(); ++i) {
        const PlannedSegment& segment = plan.segments[i];
        const ui::FolderItem file = folder.Child(segment.fileName);
        // Pictures are set aside per segment, just before that segment is written, so a failure
        // restores only the current segment's earlier pictures.
        std::optional<EarlierPictures> earlier;
        if (output.pictures)
            earlier.emplace(folder, segment.fileName, output.pictureExtension);
        // whatIndex follows the segment's 0-based index.
        exporter.whatIndex = static_cast<std::int32_t>(i);
        const RunResult result =
            run.Piece(file.AbsolutePath(), exporter, [&](const std::shared_ptr<media::EditableMovie>& movie) {
                movie->AppendMovieSegment(source, segment.start, segment.length);
                return RunResult::Done();
            });
        // On failure the optional's destructor puts this segment's earlier pictures back, and
        // written is not called for it.
        if (!result.IsDone())
            return result;
        // Discard runs before written, so the earlier pictures are gone by the time the caller
        // hears of the file.
        if (earlier)
            earlier->Discard();
        if (written)
            written(i, file);
        // The stop is checked between segments, so the segment just finished stays written and
        // reported.
        if (run.Stopped())
            return RunResult::Stopped();
    }
    return RunResult::Done();
}

std::string CannotCreateSegmentText()
{
    return "Error: The movie file could not be created";
}

std::string UnknownSplitErrorText()
{
    // The two sentences are joined with a carriage return.
    return std::string("An unkown error has occurred") + '\r' +
           "Most likely your movie file is a format that is incompatible with FFmpeg. To remedy this problem, you might "
           "be able to find a FFmpeg plugin that will enable Corvantel to deal with these types of media files.";
}
