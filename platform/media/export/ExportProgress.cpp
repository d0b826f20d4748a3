#include "platform/media/export/ExportProgress.h"

#include "platform/media/export/ExportStop.h"

#include <algorithm>

namespace media {

namespace {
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
    Report((sound_ ? std::min(videoOut_, soundOut_) : videoOut_) / total_);
}

void ExportProgress::SoundWritten(double seconds)
{
    soundOut_ = seconds;
    if (!video_)
        Report(soundOut_ / total_);
}

void ExportProgress::Tick()
{
    if (++packetsSinceYield_ >= kPacketsPerYield) {
        observer_.Yield();
        packetsSinceYield_ = 0;
        if (ExportStopRequested())
            cancelled_ = true;
    }
}

void ExportProgress::Report(double fraction, bool always)
{
    fraction = std::clamp(fraction, 0.0, 1.0);
    if (fraction < reported_ + 0.005 && !(always && fraction > reported_))
        return;
    reported_ = fraction;
    if (observer_.Progress(fraction))
        cancelled_ = true;
}

} // namespace media
