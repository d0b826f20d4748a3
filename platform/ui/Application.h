// The application object: one per program, subclassed by it.
//
//   class App : public ui::Application {
//       void Event_Open() override;   // the first event the loop delivers
//       void Event_Close() override;  // after every window has closed
//       bool Event_UnhandledException(const std::exception& e) override;
//   };
//   int main(int argc, char** argv) {
//       QApplication qt(argc, argv);  // the toolkit comes first
//       App app;
//       app.SetMenuBar(...);
//       app.AddMenuHandler("FileSplitClip", [] { ...; return false; });
//       return app.Run();
//   }
//
// Menu commands route by the item's name: the focused control of the front
// window, then the front window, then the application, then the framework
// itself (FileQuit quits; EditCut, EditCopy, EditPaste, EditClear and
// EditSelectAll act on a focused edit field). A handler returning true ends
// the routing. Before the menus show and before a command runs, the menus
// are updated: AutoEnable items are enabled when someone along that chain
// handles them, then the EnableMenuItems events of the focused control, the
// front window and the application may enable more.
//
// Quit closes every window (front first; each raises its Close events),
// then raises the application's Close, then ends the loop. SIGTERM and
// SIGINT quit the same way. An exception escaping any handler reaches
// Event_UnhandledException; when that returns false the application ends at
// once (Run returns 1) and no further handler runs.
#pragma once

#include "platform/ui/MenuItem.h"

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace ui {

// The exception type of the framework's own errors.
class RuntimeException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Using an object that is not there (a missing file or folder).
class NilObjectException : public RuntimeException {
public:
    NilObjectException() : RuntimeException("NilObjectException") {}
    using RuntimeException::RuntimeException;
};

class Application {
public:
    // Needs the QApplication to exist already; at most one at a time.
    Application();
    virtual ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    static Application* Instance();

    // Raises Open, then runs the event loop until the application quits or
    // ends; returns the exit code (0 after Quit, 1 after an unhandled
    // exception).
    int Run();
    void Quit();
    // Called on the event loop after windows have closed. On this desktop a
    // program without a window has no menu bar left to quit from, so the
    // running application quits (through the normal sequence) once its last
    // window is gone.
    void WindowsClosed();
    bool Ended() const { return ended_; }
    // True from the start of Quit on (the windows closing, the Close event).
    bool Quitting() const { return quitting_; }
    int ExitCode() const { return exitCode_; }

    // The short version text of the program (the build's; a subclass may
    // tell another).
    virtual std::string ShortVersion() const;

    void SetMenuBar(std::shared_ptr<ui::MenuBar> bar) { menuBar_ = std::move(bar); }
    ui::MenuBar* MenuBar() const { return menuBar_.get(); }

    void AddMenuHandler(const std::string& itemName, std::function<bool()> handler);
    bool HasMenuHandler(const std::string& itemName) const;

    // Runs the menu command of that name through the routing above (as its
    // menu item or shortcut does); false when the item is disabled or
    // nothing handled it.
    static bool DoMenuCommand(const std::string& itemName);
    // Updates the Enabled state of every menu item (see above).
    static void UpdateMenus();

    // Called with an exception that escaped a handler.
    void HandleUnhandledException(std::exception_ptr error);

protected:
    virtual void Event_Open() {}
    virtual void Event_Close() {}
    virtual void Event_EnableMenuItems() {}
    // True: handled, the program goes on. False: the application ends.
    virtual bool Event_UnhandledException(const std::exception& error)
    {
        (void)error;
        return false;
    }

private:
    class SignalWatch;

    void End(int code);
    std::optional<bool> RunMenuHandler(const std::string& itemName);

    std::shared_ptr<ui::MenuBar> menuBar_;
    std::map<std::string, std::function<bool()>> menuHandlers_;
    std::unique_ptr<SignalWatch> signals_;
    bool running_ = false;
    bool quitting_ = false;
    bool ended_ = false;
    int exitCode_ = 0;
};

}  // namespace ui
