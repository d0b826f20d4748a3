/*
 * Runs the program's single application object. Run raises Open and enters the Qt loop; Quit
 * closes the windows, raises Close and ends the loop; exceptions escaping handlers reach
 * Event_UnhandledException and may end the program with code 1. Menu items are enabled and
 * commands dispatched by name: the focused control, then the front window, then the application,
 * then the built-ins. A pipe turns SIGTERM and SIGINT into a Quit on the event loop. Every static
 * entry point goes through gInstance.
 */
#include "platform/ui/Application.h"

#include "BuildSettings.h"
#include "platform/ui/Dispatch.h"
#include "platform/ui/EditField.h"
#include "platform/ui/Window.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QWidget>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace ui {

namespace {

// Set by the constructor, which throws if one is already set, and cleared by the destructor.
Application* gInstance = nullptr;
// The read and write ends of the signal pipe. Both are -1 while no pipe is open, and the handler
// checks this before writing.
int gSignalPipe[2] = {-1, -1};

// Runs as a signal handler, so it only writes one byte to the pipe. It restores errno so the
// interrupted code keeps its own value.
extern "C" void OnQuitSignal(int signal)
{
    const int saved = errno;
    const char byte = char(signal);
    if (gSignalPipe[1] >= 0)
        [[maybe_unused]] auto n = ::write(gSignalPipe[1], &byte, 1);
    errno = saved;
}

const char* const kEditCommands[] = {"EditCut", "EditCopy", "EditPaste", "EditClear", "EditSelectAll"};

bool IsEditCommand(const std::string& name)
{
    for (const char* c : kEditCommands)
        if (name == c)
            return true;
    return false;
}

// The framework's own commands: Quit, and the editing commands of a focused
// edit field. Whether one applies now; `run` carries it out.
bool Builtin(const std::string& name, MenuItem* item, Control* focused, bool run)
{
    // Quit matches either the item's Quit kind or the name FileQuit. It applies whenever an
    // application exists.
    if ((item && item->ItemKind() == MenuItem::Kind::Quit) || name == "FileQuit") {
        if (run && Application::Instance())
            Application::Instance()->Quit();
        return Application::Instance() != nullptr;
    }
    auto* field = dynamic_cast<EditField*>(focused);
    // The editing commands apply only to a focused EditField. With any other focus they are left
    // to the handlers.
    if (!field || !IsEditCommand(name))
        return false;
    if (run) {
        if (name == "EditCut")
            field->Cut();
        else if (name == "EditCopy")
            field->Copy();
        else if (name == "EditPaste")
            field->Paste();
        else if (name == "EditClear")
            field->Clear();
        else
            field->SelectAll();
    }
    return true;
}

void ForEachItem(MenuItem& item, const std::function<void(MenuItem&)>& f)
{
    // Depth first: each item is passed to f before its children.
    for (size_t i = 0; i < item.Count(); ++i) {
        MenuItem& child = item.Item(i);
        f(child);
        ForEachItem(child, f);
    }
}

ui::MenuBar* CurrentMenuBar()
{
    // A front window supplies the bar; with no window in front, the application's bar is used.
    if (Window* w = Window::FrontWindow())
        return w->MenuBar();
    return Application::Instance() ? Application::Instance()->MenuBar() : nullptr;
}

}  // namespace

// Turns SIGTERM and SIGINT into a quit on the event loop: the handler only
// writes the signal's number to a pipe, which a socket notifier reads.
class Application::SignalWatch {
public:
    explicit SignalWatch(Application* app)
    {
        // If the pipe cannot be made, no notifier or handlers are installed and the signals keep
        // their previous handling.
        if (::pipe(gSignalPipe) != 0) {
            gSignalPipe[0] = gSignalPipe[1] = -1;
            return;
        }
        // Close-on-exec keeps the pipe out of child processes. Non-blocking keeps both the
        // handler's write and the drain loop from stalling.
        for (int fd : gSignalPipe) {
            ::fcntl(fd, F_SETFD, FD_CLOEXEC);
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        }
        notifier_ = std::make_unique<QSocketNotifier>(gSignalPipe[0], QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [app] {
            char buffer[16];
            // Drains every pending byte, so signals that arrived together cause one wake-up.
            while (::read(gSignalPipe[0], buffer, sizeof buffer) > 0) {
            }
            // Quit runs here on the event loop, never inside the signal handler.
            Guarded([app] { app->Quit(); });
        });
        struct sigaction sa {};
        sa.sa_handler = OnQuitSignal;
        sigemptyset(&sa.sa_mask);
        // SA_RESTART makes system calls interrupted by these signals resume instead of failing.
        sa.sa_flags = SA_RESTART;
        sigaction(SIGTERM, &sa, &oldTerm_);
        sigaction(SIGINT, &sa, &oldInt_);
        installed_ = true;
    }
    ~SignalWatch()
    {
        // The old actions are restored before the pipe is closed.
        if (installed_) {
            sigaction(SIGTERM, &oldTerm_, nullptr);
            sigaction(SIGINT, &oldInt_, nullptr);
        }
        // The notifier goes before the descriptor it watches is closed.
        notifier_.reset();
        for (int& fd : gSignalPipe) {
            if (fd >= 0)
                ::close(fd);
            fd = -1;
        }
    }

private:
    std::unique_ptr<QSocketNotifier> notifier_;
    struct sigaction oldTerm_ {};
    struct sigaction oldInt_ {};
    bool installed_ = false;
};

Application::Application()
{
    if (!QApplication::instance())
        throw std::logic_error("ui::Application needs a QApplication");
    if (gInstance)
        throw std::logic_error("only one ui::Application may exist");
    gInstance = this;
    // Closing the last window does not stop the loop by itself; WindowsClosed quits through the
    // full Quit sequence instead.
    QApplication::setQuitOnLastWindowClosed(false);
    signals_ = std::make_unique<SignalWatch>(this);
}

Application::~Application()
{
    signals_.reset();
    for (auto& w : Window::OpenWindows())
        w->Widget()->hide();
    Window::ReleaseClosedWindows();
    gInstance = nullptr;
}

Application* Application::Instance() { return gInstance; }

std::string Application::ShortVersion() const { return BuildSettings::ShortVersion; }

int Application::Run()
{
    // After End, Run returns the stored code without entering the loop. Event_Open may also end
    // the application, so the flag is checked again.
    if (ended_)
        return exitCode_;
    Guarded([this] { Event_Open(); });
    if (ended_)
        return exitCode_;
    // running_ tells End to stop the Qt loop rather than only set the flags.
    running_ = true;
    const int rc = QApplication::exec();
    running_ = false;
    // After End, the code passed to End takes precedence over what exec returned.
    return ended_ ? exitCode_ : rc;
}

void Application::Quit()
{
    // Nested calls, such as one from a Close handler or a second signal, return at once.
    if (quitting_ || ended_)
        return;
    quitting_ = true;
    // A Close handler that throws does not stop the others: every window
    // still gets to store its settings before the application's Close.
    for (auto& w : Window::OpenWindows()) {
        // A window's Close may end the application; if so, nothing further runs.
        if (ended_)
            return;
        if (!w->IsOpen())
            continue;
        try {
            w->Close();
        } catch (...) {
            HandleUnhandledException(std::current_exception());
        }
    }
    if (ended_)
        return;
    try {
        Event_Close();
    } catch (...) {
        HandleUnhandledException(std::current_exception());
    }
    // Exits with 0 unless something in the sequence already ended the application with its own
    // code.
    if (!ended_)
        End(0);
}

void Application::WindowsClosed()
{
    // Only while the loop runs and no quit is under way, so windows closing during Quit do not
    // start a second one.
    if (running_ && !quitting_ && !ended_ && Window::OpenWindows().empty())
        Quit();
}

void Application::End(int code)
{
    ended_ = true;
    exitCode_ = code;
    for (auto& w : Window::OpenWindows())
        w->Widget()->hide();
    // Before the loop starts, only the flags are set; Run then returns exitCode_ itself.
    if (running_)
        QCoreApplication::exit(code);
}

void Application::HandleUnhandledException(std::exception_ptr error)
{
    // Once the application has ended, later exceptions are ignored and End is not called again.
    if (ended_ || !error)
        return;
    bool handled = false;
    try {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            handled = Event_UnhandledException(e);
        } catch (...) {
            // An exception that is not a std::exception is passed on as a RuntimeException reading
            // "unknown exception".
            handled = Event_UnhandledException(RuntimeException("unknown exception"));
        }
    } catch (...) {
        // The handler itself failed: the exception counts as not handled.
        handled = false;
    }
    if (!handled)
        End(1);
}

void Application::AddMenuHandler(const std::string& itemName, std::function<bool()> handler)
{
    // Registering the same name again replaces the earlier handler.
    menuHandlers_[itemName] = std::move(handler);
}

bool Application::HasMenuHandler(const std::string& itemName) const { return menuHandlers_.count(itemName) != 0; }

std::optional<bool> Application::RunMenuHandler(const std::string& itemName)
{
    auto it = menuHandlers_.find(itemName);
    if (it == menuHandlers_.end())
        return std::nullopt;
    // The handler is copied before the call, so a handler that re-registers its own name does not
    // destroy the function that is running.
    auto handler = it->second;
    return handler();
}

void Application::UpdateMenus()
{
    Window* front = Window::FrontWindow();
    Control* focused = front ? front->FocusedControl() : nullptr;
    Application* app = Instance();
    ui::MenuBar* bar = CurrentMenuBar();
    if (bar) {
        ForEachItem(*bar, [&](MenuItem& item) {
            // Submenu headers and separators are skipped. Items that are not AutoEnable start
            // disabled, leaving the EnableMenuItems events to enable them.
            if (item.Count() > 0 || item.IsSeparator())
                return;
            if (!item.AutoEnable()) {
                item.SetEnabled(false);
                return;
            }
            const std::string& name = item.Name();
            // For example, EditCopy with a focused EditField and no registered handler is enabled
            // by the built-in check alone.
            item.SetEnabled((focused && focused->HasMenuHandler(name)) || (front && front->HasMenuHandler(name)) ||
                            (app && app->HasMenuHandler(name)) || Builtin(name, &item, focused, false));
        });
    }
    // These events run after the automatic pass, so what they set overrides it.
    if (focused)
        focused->Event_EnableMenuItems();
    if (front)
        front->Event_EnableMenuItems();
    if (app)
        app->Event_EnableMenuItems();
    for (auto& w : Window::OpenWindows())
        w->SyncMenus();
}

bool Application::DoMenuCommand(const std::string& itemName)
{
    // Updating first makes the Enabled check below reflect the current focus and front window.
    UpdateMenus();
    ui::MenuBar* bar = CurrentMenuBar();
    MenuItem* item = bar ? bar->Find(itemName) : nullptr;
    // Only an item that is found and disabled blocks the command; a name missing from the bar is
    // still routed.
    if (item && !item->Enabled())
        return false;
    Window* front = Window::FrontWindow();
    Control* focused = front ? front->FocusedControl() : nullptr;
    bool ran = false;
    if (focused) {
        if (auto r = focused->RunMenuHandler(itemName)) {
            ran = true;
            // A handler that returns false lets the next level try; ran records that one ran.
            if (*r)
                return true;
        }
    }
    if (front) {
        if (auto r = front->RunMenuHandler(itemName)) {
            ran = true;
            if (*r)
                return true;
        }
    }
    if (Application* app = Instance()) {
        if (auto r = app->RunMenuHandler(itemName)) {
            ran = true;
            if (*r)
                return true;
        }
    }
    // The built-ins run only when no handler returned true, and only if they apply to this item
    // and focus.
    if (Builtin(itemName, item, focused, false)) {
        Builtin(itemName, item, focused, true);
        return true;
    }
    // True if any handler ran, even if every one returned false.
    return ran;
}

void ReportUnhandledException(std::exception_ptr error)
{
    // With an application, the exception goes through its handler and may end the program; without
    // one it is only printed.
    if (Application* app = Application::Instance()) {
        app->HandleUnhandledException(error);
        return;
    }
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "unhandled exception: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "unhandled exception\n");
    }
}

bool ApplicationEnded()
{
    Application* app = Application::Instance();
    return app && app->Ended();
}

}  // namespace ui
