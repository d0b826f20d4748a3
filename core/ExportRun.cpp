#include "core/ExportRun.h"

#include "core/Globals.h"
#include "core/Progress.h"
#include "platform/media/source/EditableMovie.h"
#include "platform/media/export/MovieExporter.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/EventLoop.h"
#include "platform/ui/Text.h"
#include "platform/ui/Window.h"

ExportRun::ExportRun(ui::Window* owner, std::function<void(Progress&)> prepare)
    : hasOwner_(owner != nullptr), prepare_(std::move(prepare)), yield_([] { ui::YieldToEventLoop(); })
{
    if (owner) {
        owner_ = owner->weak_from_this().lock();
        if (!running_)
            running_ = this;
    }
}

ExportRun::~ExportRun()
{
    if (running_ == this)
        running_ = nullptr;
    if (sheet_)
        sheet_->Close();
    // A window that closed during the run may have no other holder left;
    // it goes with the closed windows, at the next turn of the event loop
    // or when the program ends, not under the handler that made the run.
    if (owner_ && !owner_->IsOpen())
        ui::Window::ReleaseLater(std::move(owner_));
}

void ExportRun::OpenSheet()
{
    if (sheet_ || !owner_)
        return;
    sheet_ = ui::NewWindow<Progress>();
    Globals::progressWin = sheet_;
    if (prepare_)
        prepare_(*sheet_);
    sheet_->ShowWithin(*owner_);
}

bool ExportRun::RefuseWhileRunning()
{
    if (!running_)
        return false;
    ui::MsgBox("Error: Another split or fuse is under way. Try again when it is done.");
    return true;
}

bool ExportRun::Stopped() const
{
    if (stopped_)
        return true;
    const ui::Application* app = ui::Application::Instance();
    return (app && app->Ended()) || (hasOwner_ && (!owner_ || !owner_->IsOpen()));
}

bool ExportRun::Yield()
{
    if (yield_)
        yield_();
    stopped_ = Stopped();
    return !stopped_;
}

std::string ExportRun::Piece(const std::string& path, media::MovieExporter& exporter, const std::string& cannotCreate,
                             const Fill& fill)
{
    if (Stopped())
        return "";
    auto movie = media::CreateMovie(path);
    if (!movie)
        return cannotCreate;
    OpenSheet();

    const std::string filled = fill(movie);
    if (filled != "SUCCESS")
        return Stopped() ? "" : filled;
    exporter.SetProgress(2);
    if (!exporter.ExportToFile(*movie, path))
        return Stopped() ? "" : "Error saving movie: " + ui::Str(exporter.LastError());
    Yield();
    return "SUCCESS";
}
