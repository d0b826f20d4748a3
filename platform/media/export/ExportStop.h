// Ending exports early when the process is asked to end.
//
// An export under way checks ExportStopRequested() after every few packets
// and stops as if cancelled: its temporary output is removed and the
// target is left as it was. It is asked to stop when the program quits
// (the event loop turns SIGTERM and SIGINT into a quit) and, in a program
// without an event loop that called StopExportsOnSignals(), at SIGTERM or
// SIGINT.
#pragma once

#include <csignal>
#include <string>

namespace media {

// For programs without an event loop (the command line): from now on
// SIGTERM and SIGINT stop the exports under way, which clean up; the
// caller then ends the process by ExportStopSignal(). A signal that comes
// while no export is under way, or a second one, ends the process at once
// as it would have without this, after removing the temporary files of the
// exports under way (RemovedOnSignal): a double Ctrl-C leaves nothing.
// Signals the process ignores stay ignored.
void StopExportsOnSignals();

// True once exports are to stop: the program has quit, or one of the
// signals came.
bool ExportStopRequested();

// The signal that stopped the exports; 0 when none came.
int ExportStopSignal();

// Counts an export as under way for its lifetime (the signals then wait
// for it to clean up). A command that reports what its exports did holds
// one until its report is out, so that the report matches the files. Any
// thread.
class ExportUnderWay {
public:
    ExportUnderWay();
    ~ExportUnderWay();
    ExportUnderWay(const ExportUnderWay&) = delete;
    ExportUnderWay& operator=(const ExportUnderWay&) = delete;
};

// A temporary file, or folder of files, that an export writes: removed by
// the signal handler before a signal ends the process at once. Made before
// the file (the handler, on another thread, then waits until Set() names
// it), and registered until the object goes; up to eight at a time (more
// are left to the export's own clean-up). Make the object and the file
// while SignalsHeld on this thread.
class RemovedOnSignal {
public:
    RemovedOnSignal();
    ~RemovedOnSignal();
    RemovedOnSignal(const RemovedOnSignal&) = delete;
    RemovedOnSignal& operator=(const RemovedOnSignal&) = delete;

    // The file made, or the folder (whose files go with it).
    void Set(const std::string& path, bool folder);

private:
    int slot_ = -1;
};

// Holds SIGTERM and SIGINT back on this thread for its lifetime; one that
// comes meanwhile is handled when it ends.
class SignalsHeld {
public:
    SignalsHeld();
    ~SignalsHeld();
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t previous_;
};

} // namespace media
