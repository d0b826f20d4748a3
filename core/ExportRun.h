// One run of exports under the progress sheet, shared by the split and the
// fuse window: for each movie file of the run, create it, append its media,
// export it over the file with progress on the sheet, and yield. The run
// owns its sheet and hands it down to the exporter as the progress of each
// export (RunExporter); nothing else reaches the sheet.
//
//   ExportRun run(this, [](Progress& sheet) { sheet.splitBar->SetMaximum(100); });
//   RunResult result = run.Piece(path, qExporter, [&](const std::shared_ptr<media::EditableMovie>& m) {
//       m->AppendMovieSegment(*source, start, length);
//       return RunResult::Done();
//   });
//   // the sheet closes when `run` goes, whichever way the caller leaves
//
// The sheet opens with the first file that could be created (a run that
// cannot create its first file shows no sheet) and closes when the run
// object goes, also when an exception leaves the caller. While the run
// yields, its window may close or the program quit; the run then stops:
// the piece under way is finished or removed, and nothing more is written.
//
// Everything runs on the event loop's thread.
#pragma once

#include "core/RunResult.h"

#include <functional>
#include <memory>
#include <string>

namespace media {
class EditableMovie;
}
namespace ui {
class Window;
}
class Progress;
class RunExporter;

class ExportRun {
public:
    // Appends a file's media to its new movie: Done, or what stopped it.
    // It may call Yield between appends and gives back Stopped when that
    // says the run must stop.
    using Fill = std::function<RunResult(const std::shared_ptr<media::EditableMovie>&)>;

    // `owner` is the window that started the run: the sheet shows within
    // it, and the run stops once it closes. The run only watches it: a
    // window that closes while the run yields stays until the handler that
    // runs the run has returned (EventLoop.h). Null runs without a sheet
    // and without checks (the command line). `prepare` sets the new sheet's
    // bar and texts before it shows.
    ExportRun(ui::Window* owner, std::function<void(Progress&)> prepare);
    ~ExportRun();
    ExportRun(const ExportRun&) = delete;
    ExportRun& operator=(const ExportRun&) = delete;

    // One movie file at `path`: creates it, fills it, exports it through
    // `exporter` with progress on the sheet and yields. Done when the file is written;
    // CannotCreate, the fill's failure or ExportFailed (with the exporter's
    // LastFailure) when it is not; Stopped when the run had already
    // stopped or stopped while the file was being filled or exported (a
    // quit stops the export under way). A file that is not written leaves
    // nothing at `path` that was not there before; a file that was there
    // stays as it was.
    RunResult Piece(const std::string& path, RunExporter& exporter, const Fill& fill);

    // One run with a window at a time in the program: while one yields,
    // a second Split or Fuse could start and share the sheet and the
    // exporters' progress. True, after telling the user so, while a run
    // is under way; the split and fuse windows ask before they start one.
    static bool RefuseWhileRunning();

    // Lets the event loop run; false once the run has stopped because its
    // window closed or the program quit.
    bool Yield();
    bool Stopped() const;

    // What the run does in place of the event loop's yield (tests, and the
    // command line where there is nothing to hand control to).
    void SetYield(std::function<void()> yield) { yield_ = std::move(yield); }

private:
    void OpenSheet();

    std::weak_ptr<ui::Window> owner_;
    bool hasOwner_ = false;
    std::function<void(Progress&)> prepare_;
    std::function<void()> yield_;
    std::shared_ptr<Progress> sheet_;
    bool stopped_ = false;
    // The run with a window under way, if any.
    static inline ExportRun* running_ = nullptr;
};
