// Ending exports early when the process is asked to end.
//
// An export under way checks ExportStopRequested() after every few packets
// and stops as if cancelled: its temporary output is removed and the
// target is left as it was. It is asked to stop when the program quits
// (the event loop turns SIGTERM and SIGINT into a quit) and, in a program
// without an event loop that called StopExportsOnSignals(), at SIGTERM or
// SIGINT.
#pragma once

namespace media {

// For programs without an event loop (the command line): from now on
// SIGTERM and SIGINT stop the exports under way, which clean up; the
// caller then ends the process by ExportStopSignal(). A signal that comes
// while no export is under way, or a second one, ends the process at once
// as it would have without this. Signals the process ignores stay ignored.
void StopExportsOnSignals();

// True once exports are to stop: the program has quit, or one of the
// signals came.
bool ExportStopRequested();

// The signal that stopped the exports; 0 when none came.
int ExportStopSignal();

// Counts an export as under way for its lifetime (the signals then wait
// for it to clean up). Any thread.
class ExportUnderWay {
public:
    ExportUnderWay();
    ~ExportUnderWay();
    ExportUnderWay(const ExportUnderWay&) = delete;
    ExportUnderWay& operator=(const ExportUnderWay&) = delete;
};

} // namespace media
