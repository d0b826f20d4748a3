// Writes movies through one export component at a time.
//
// Open a component by its codes, optionally let the user adjust its
// settings (kept for the following exports while the same component stays
// open), then export editable movies to files. With Progress() at 2 the
// export raises ProgressOpen, then ProgressUpdatePercent with the fraction
// done (0 to 1, rising), then ProgressClose, all on the calling thread from
// within ExportToFile. The program subclasses the exporter to handle them:
//
//   class MyExporter : public media::MovieExporter {
//       bool ProgressUpdatePercent(double fraction) override { ...; return false; }
//   };
//
// Error numbers (LastError) are those of ExportError.h.
#pragma once

#include "platform/media/codec/ExportComponent.h"
#include "platform/media/codec/ExportSettings.h"
#include "platform/media/export/ExportError.h"
#include "platform/media/export/ExportJob.h"
#include "platform/media/source/SourceFiles.h"

#include <functional>
#include <string>

namespace media {

class Movie;

// How an exporter's settings are edited: shows the settings the component
// can use for the sample movie, modally; true when the user accepted, and
// `settings` then holds the choice. A function, so that the exporter needs
// no dialog of its own: the program hands every exporter its settings
// dialog (SetDefaultSettingsEditor), and tests their own.
using ExportSettingsEditor =
    std::function<bool(const ExportComponent& component, const Movie& sample, ExportSettings& settings)>;

class MovieExporter {
public:
    MovieExporter();
    virtual ~MovieExporter();
    MovieExporter(const MovieExporter&) = delete;
    MovieExporter& operator=(const MovieExporter&) = delete;

    // Opens the first installed component with these codes; false (and
    // nothing open) when there is none. Settings return to their defaults
    // when a different component is opened.
    bool OpenExporter(const std::string& subType, const std::string& manufacturer);
    const ExportComponent* Component() const { return component_; }

    // The modal settings dialog for a sample movie; true when the user
    // accepted it (the settings are then kept). False without a component.
    bool SetupDialog(const Movie& sample);
    const ExportSettings& Settings() const { return settings_; }
    void SetSettings(const ExportSettings& settings) { settings_ = settings; }
    void SetSettingsEditor(ExportSettingsEditor editor) { editor_ = std::move(editor); }
    // The editor of every exporter not given one of its own; until the
    // program sets one there is none, and SetupDialog shows nothing and
    // answers false. Set at start, on the event loop's thread.
    static void SetDefaultSettingsEditor(ExportSettingsEditor editor);

    // The open component's file-name extension (no dot); empty when none.
    std::string FileNameExtension() const;

    // Error number of the last failed operation (ExportError.h); 0 after a
    // success.
    int LastError() const { return lastFailure_.Error(); }
    // The last failed operation: its step, cause for the user, libav's
    // code and the file; Ok after a success.
    const ExportStatus& LastFailure() const { return lastFailure_; }

    // 2: raise the progress events during exports; anything else: none.
    int Progress() const { return progress_; }
    void SetProgress(int progress) { progress_ = progress; }

    // Writes the movie's edit list in the open component's format to the
    // file, which appears (or is replaced) only when the output is
    // complete. True on success. On failure nothing of the export is left:
    // no temporary file, and a file that was at `path` stays as it was.
    // Stops as cancelled when the process is to end (ExportStop.h).
    bool ExportToFile(const Movie& movie, const std::string& path);

    // How the last export wrote video and sound.
    StreamAction LastVideo() const { return lastVideo_; }
    StreamAction LastAudio() const { return lastAudio_; }

    // While on, the source files stay open from one export to the next:
    // a run that writes several files from the same movies (a split) then
    // reads each movie's header once. Off (the default) closes them after
    // every export.
    void KeepSourcesOpen(bool keep);

    // What runs between chunks of an export so windows stay responsive;
    // the event loop's cooperative yield unless replaced.
    void SetYield(std::function<void()> yield) { yield_ = std::move(yield); }

protected:
    virtual void ProgressOpen() {}
    // True asks the export to stop (it then fails with kCancelled).
    virtual bool ProgressUpdatePercent(double fraction)
    {
        (void)fraction;
        return false;
    }
    virtual void ProgressClose() {}

private:
    const ExportComponent* component_ = nullptr;
    ExportSettings settings_;
    ExportSettingsEditor editor_; // empty: the default one
    std::function<void()> yield_;
    SourceFiles sources_;
    bool keepSources_ = false;
    ExportStatus lastFailure_;
    int progress_ = 0;
    StreamAction lastVideo_ = StreamAction::None;
    StreamAction lastAudio_ = StreamAction::None;
};

} // namespace media
