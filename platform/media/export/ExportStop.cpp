#include "platform/media/export/ExportStop.h"

#include "platform/ui/Dispatch.h"

#include <atomic>
#include <climits>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

namespace media {

namespace {

// Written by the signal handler, read by the exports' threads.
volatile std::sig_atomic_t gSignal = 0;
std::atomic<int> gUnderWay{0};
static_assert(std::atomic<int>::is_always_lock_free, "used from a signal handler");

// The temporary files of the exports under way, for the signal handler.
// A slot is free (0), reserved while its file is made (1), or holds a path
// (2); the handler waits for a reserved slot and removes those that hold a
// path.
struct Temporary {
    std::atomic<int> state{0};
    bool folder = false;
    char path[PATH_MAX] = {};
};
Temporary gTemporaries[8];

// Removes a folder's files, then the folder: system calls only, as a
// signal handler may.
void RemoveFolder(const char* path)
{
    const int folder = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        // Removing files while the listing is read may pass some over:
        // listed again until no file is left.
        for (bool removed = true; removed;) {
            removed = false;
            ::lseek(folder, 0, SEEK_SET);
            alignas(dirent64) char entries[4096];
            long read;
            while ((read = ::getdents64(folder, entries, sizeof entries)) > 0)
                for (long at = 0; at < read;) {
                    const auto* entry = reinterpret_cast<const dirent64*>(entries + at);
                    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                        removed |= ::unlinkat(folder, entry->d_name, 0) == 0;
                    at += entry->d_reclen;
                }
        }
        ::close(folder);
    }
    ::rmdir(path);
}

void RemoveTemporaries()
{
    for (Temporary& t : gTemporaries) {
        // Another thread is making the file: it names it within moments
        // (the thread that makes one holds the signals back, so it is not
        // this one).
        for (int wait = 0; t.state.load() == 1 && wait < (1 << 20); ++wait)
            ::sched_yield();
        if (t.state.load() != 2)
            continue;
        if (t.folder)
            RemoveFolder(t.path);
        else
            ::unlink(t.path);
    }
}

void OnStopSignal(int signal)
{
    if (gUnderWay.load() == 0 || gSignal != 0) {
        // Nothing to clean up, or asked twice: end as without the handler,
        // leaving no temporary file behind.
        RemoveTemporaries();
        std::signal(signal, SIG_DFL);
        std::raise(signal);
        return;
    }
    gSignal = signal;
}

} // namespace

void StopExportsOnSignals()
{
    for (int signal : {SIGTERM, SIGINT}) {
        struct sigaction previous {};
        if (sigaction(signal, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN)
            continue;
        struct sigaction action {};
        action.sa_handler = OnStopSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(signal, &action, nullptr);
    }
}

bool ExportStopRequested() { return gSignal != 0 || ui::ApplicationEnded(); }

int ExportStopSignal() { return gSignal; }

ExportUnderWay::ExportUnderWay() { ++gUnderWay; }

ExportUnderWay::~ExportUnderWay() { --gUnderWay; }

RemovedOnSignal::RemovedOnSignal()
{
    for (int i = 0; i < int(std::size(gTemporaries)); ++i) {
        int free = 0;
        if (gTemporaries[i].state.compare_exchange_strong(free, 1)) {
            slot_ = i;
            return;
        }
    }
}

void RemovedOnSignal::Set(const std::string& path, bool folder)
{
    if (slot_ < 0)
        return;
    Temporary& t = gTemporaries[slot_];
    if (path.size() >= sizeof t.path) {
        t.state.store(0);
        slot_ = -1;
        return;
    }
    t.folder = folder;
    std::memcpy(t.path, path.c_str(), path.size() + 1);
    t.state.store(2);
}

RemovedOnSignal::~RemovedOnSignal()
{
    if (slot_ >= 0)
        gTemporaries[slot_].state.store(0);
}

SignalsHeld::SignalsHeld()
{
    sigset_t held;
    sigemptyset(&held);
    sigaddset(&held, SIGINT);
    sigaddset(&held, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &held, &previous_);
}

SignalsHeld::~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

} // namespace media
