// The picture copied (Copy): the packets of each segment's
// copied runs, as remux.c copies them, retimed from the source's clock onto
// the output's, with decode times that rise by the plan's decode delay
// behind the presentation times. The base of SmartVideoWriter, which also
// writes the re-encoded runs among them. One export, the calling thread.
#pragma once

#include "platform/media/export/VideoWriter.h"

#include <vector>

namespace media {

class CopyVideoWriter : public VideoWriter {
public:
    CopyVideoWriter(ExportOutput& output, ExportProgress& progress, const ExportPlan& plan);

    // The first source's parameters, codec tag and display matrix.
    ExportStatus AddStream(const ExportComponent& component, const ExportSettings& settings) override;

protected:
    ExportStatus Start(const AVStream& input) override;
    ExportStatus Take(AVPacket* packet, int64_t number) override;
    ExportStatus Close(bool atEnd) override;

    // A presentation time of the segment's source on the output's time
    // line, timeBase_.
    int64_t OutputTicks(int64_t sourcePts) const;
    // Timestamps from the writer's ticks to the stream's, decode times kept
    // rising, the priming shift applied; then written.
    ExportStatus WriteOut(AVPacket* packet);

    AVRational timeBase_{1, 25}; // the ticks the writer counts in (the first source's)

private:
    ExportStatus CopyPacket(AVPacket* packet, int64_t number, const VideoRun& run);

    int64_t lastDts_ = AV_NOPTS_VALUE; // the last decode time written, timeBase_
    std::vector<int64_t> sortedPts_;     // copied run: its presentation times in order, timeBase_
    const VideoRun* sortedRun_ = nullptr;
    size_t written_ = 0;                 // packets of that run written so far
};

} // namespace media
