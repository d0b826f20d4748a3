/*
 * Turns read and write positions into a rising fraction of the output's seconds and hands it to
 * the observer only when it has grown by half a percent, or at Begin and End. It also yields every
 * eight Tick calls and records the first reason to stop, from the observer's answer or the process
 * stop flag, which Status turns into kCancelled with its cause.
 */
#include "platform/media/export/ExportProgress.h"

#include "platform/media/export/ExportStop.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace media {

namespace {
// A floor on the total, so that an empty output divides by a tiny number instead of zero; Report's
// clamp then holds the fraction at 1.
constexpr double kShortestTotal = 1e-6;
constexpr int kPacketsPerYield = 8;
} // namespace

ExportProgress::ExportProgress(ExportObserver& observer, double total, bool video, bool sound)
    : observer_(observer), total_(std::max(total, kShortestTotal)), video_(video), sound_(sound)
{
}

void ExportProgress::SourceRead(double offset, double inside, double length)
{
    Report((offset + std::clamp(inside, 0.0, length)) / total_);
}

void ExportProgress::VideoWritten(double seconds)
{
    videoOut_ = seconds;
    // With sound, the lagging stream sets progress: video at 4 s and sound at 3 s of 10 s reports
    // 0.3.
    Report((sound_ ? std::min(videoOut_, soundOut_) : videoOut_) / total_);
}

void ExportProgress::SoundWritten(double seconds)
{
    soundOut_ = seconds;
    // With video, VideoWritten already reports the lower of the two, so sound reports only on its
    // own.
    if (!video_)
        Report(soundOut_ / total_);
}

void ExportProgress::Tick()
{
    if (++packetsSinceYield_ >= kPacketsPerYield) {
        observer_.Yield();
        packetsSinceYield_ = 0;
        // Checked only at yields; LastCheck catches a stop asked since then.
        if (ExportStopRequested())
            stop_ = Stop::Process;
    }
}

ExportStatus ExportProgress::Status() const
{
    if (stop_ == Stop::None)
        return {};
    std::string cause = "The export was stopped";
    if (stop_ == Stop::Process) {
        if (const int signal = ExportStopSignal())
            cause += std::string(": the process was asked to end (") + strsignal(signal) + ")";
        else
            cause += ": the program is quitting";
    }
    return ExportStatus::Failed(ExportError::kCancelled, ExportStep::Stopped, cause + ".");
}

ExportStatus ExportProgress::LastCheck()
{
    // The first cause stays: an observer's Asked is not replaced by Process.
    if (stop_ == Stop::None && ExportStopRequested())
        stop_ = Stop::Process;
    return Status();
}

void ExportProgress::Report(double fraction, bool always)
{
    fraction = std::clamp(fraction, 0.0, 1.0);
    // With 0.40 reported, 0.403 is skipped. `always` passes only a rise, so End reports 1 once;
    // reported_ starts at -1 so that Begin's 0 goes out.
    if (fraction < reported_ + 0.005 && !(always && fraction > reported_))
        return;
    reported_ = fraction;
    if (observer_.Progress(fraction) && stop_ == Stop::None)
        stop_ = Stop::Asked;
}

} // namespace media
