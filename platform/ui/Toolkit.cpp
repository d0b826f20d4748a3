#include "platform/ui/Toolkit.h"

#include <QApplication>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace ui {

Toolkit::Toolkit(int& argc, char** argv, const std::string& name) : app_(std::make_unique<QApplication>(argc, argv))
{
    // The application name, not a display name: Qt appends a display name
    // to every window title, while the name only stands in where a window
    // (a message box) has no title of its own.
    QCoreApplication::setApplicationName(QString::fromStdString(name));
}

Toolkit::~Toolkit() = default;

int Toolkit::End(int exitCode, const std::function<void()>& release, std::chrono::milliseconds limit)
{
    RunWithin(
        [&] {
            if (release)
                release();
            app_.reset();
        },
        limit, [exitCode] {
        std::fflush(nullptr);
        std::_Exit(exitCode);
    });
    return exitCode;
}

void RunWithin(const std::function<void()>& work, std::chrono::milliseconds limit,
               const std::function<void()>& overrun)
{
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    std::thread watch([&] {
        std::unique_lock lock(mutex);
        if (!finished.wait_for(lock, limit, [&] { return done; })) {
            lock.unlock();
            overrun();
        }
    });
    // The watch is joined however the work ends.
    struct Join {
        std::mutex& mutex;
        std::condition_variable& finished;
        bool& done;
        std::thread& watch;
        ~Join()
        {
            {
                std::lock_guard lock(mutex);
                done = true;
            }
            finished.notify_all();
            watch.join();
        }
    } join{mutex, finished, done, watch};
    work();
}

}  // namespace ui
