#include "platform/media/export/ExportStop.h"

#include "platform/ui/Dispatch.h"

#include <atomic>
#include <csignal>

namespace media {

namespace {

// Written by the signal handler, read by the exports' threads.
volatile std::sig_atomic_t gSignal = 0;
std::atomic<int> gUnderWay{0};
static_assert(std::atomic<int>::is_always_lock_free, "used from a signal handler");

void OnStopSignal(int signal)
{
    if (gUnderWay.load() == 0 || gSignal != 0) {
        // Nothing to clean up, or asked twice: end as without the handler.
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

} // namespace media
