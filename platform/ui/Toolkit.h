// The GUI toolkit under every window, control and timer. The start routine
// creates it first and destroys it last, on the main thread; at most one
// exists at a time (it must outlive the Application object).
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

class QApplication;

namespace ui {

class Toolkit {
public:
    // argc and argv must outlive the toolkit. `name` is the program's name
    // as users see it: the title of message boxes and of any window that
    // has none of its own.
    Toolkit(int& argc, char** argv, const std::string& name);
    ~Toolkit();
    Toolkit(const Toolkit&) = delete;
    Toolkit& operator=(const Toolkit&) = delete;

    // Takes the toolkit down at the end of the program, once the program's
    // own work is done and its settings are written, and returns exitCode:
    // first `release` (the program's objects that still use the toolkit),
    // then the toolkit. The toolkit's teardown waits for work of its own
    // that nothing can cancel, above all a host lookup of an HTTP request
    // still under way (a name server that does not answer keeps it for
    // seconds); when the two together last longer than `limit` the process
    // ends there, with exitCode, instead of lingering after its windows
    // have gone.
    int End(int exitCode, const std::function<void()>& release,
            std::chrono::milliseconds limit = std::chrono::milliseconds(150));

private:
    std::unique_ptr<QApplication> app_;
};

// Runs `work` on the calling thread; when it has not returned within
// `limit`, calls `overrun` from another thread while it goes on (End's
// overrun ends the process).
void RunWithin(const std::function<void()>& work, std::chrono::milliseconds limit,
               const std::function<void()>& overrun);

}  // namespace ui
