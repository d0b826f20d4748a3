// Progress of one export, told to its observer: the fraction done, rising
// from 0 to 1 in steps of at least half a percent, and a yield to the event
// loop every few packets. Runs on the export's (the calling) thread.
#pragma once

#include "platform/media/export/ExportError.h"

namespace media {

class ExportObserver {
public:
    virtual ~ExportObserver() = default;
    // Fraction done, 0 .. 1, rising. True asks the export to stop.
    virtual bool Progress(double fraction) = 0;
    // Lets the event loop run between chunks.
    virtual void Yield() = 0;
};

class ExportProgress {
public:
    // `total`: seconds of output; `video`, `sound`: the streams written.
    ExportProgress(ExportObserver& observer, double total, bool video, bool sound);

    void Begin() { Report(0, true); }
    void End() { Report(1.0, true); }

    // A source packet was read that plays `inside` seconds into a segment
    // of `length` seconds placed at `offset` in the output.
    void SourceRead(double offset, double inside, double length);
    // Output written up to these many seconds; an encode reports the
    // stream that lags.
    void VideoWritten(double seconds);
    void SoundWritten(double seconds);

    // After each packet read: lets the event loop run every few packets,
    // little enough work that the windows stay responsive even when every
    // packet is decoded and encoded; then stops the export when the
    // process is to end (ExportStop.h).
    void Tick();

    // kCancelled once the observer or the process asked to stop.
    ExportStatus Status() const;
    // Before the output replaces the target: as Status(), and stopped also
    // when the process is to end, whatever the packets since the last
    // Tick().
    ExportStatus LastCheck();

private:
    enum class Stop { None, Asked, Process };

    void Report(double fraction, bool always = false);

    ExportObserver& observer_;
    double total_;
    bool video_;
    bool sound_;
    double videoOut_ = 0;
    double soundOut_ = 0;
    double reported_ = -1;
    int packetsSinceYield_ = 0;
    Stop stop_ = Stop::None;
};

} // namespace media
