// The plan of an export: which way each stream goes and, for every segment
// of the edit list, which packets of its source each stream reads and what
// it makes of them. Pure: it answers from the segments' packet indexes, the
// component's rules, what the muxer takes (tried in memory) and a probe of
// key frames, and writes nothing.
//
// The ways a picture stream goes, best first; no output holds a frame that
// it does not show, in any format (a player or a remux that ignores edit
// lists shows the same frames):
//  - Copy: every segment starts on a key frame that decoding can start
//    from and holds exactly the packets of its frames; the packets are
//    copied. Every frame of intra-only video (MJPEG, ProRes, DV) is such a
//    key frame.
//  - Smart (H.264 that an encoder can match): the frames from a cut to the
//    next key frame that restarts decoding, and at an end those that need
//    frames past it, are decoded and re-encoded with matching parameters;
//    the rest is copied.
//  - Encode: every frame is decoded and encoded.
// The copying ways carry the first source's display matrix: they need every
// piece turned alike, and a turned picture is copied only into the
// MP4/QuickTime family, which keeps the matrix. An encode turns the pixels
// upright instead, and fits every piece's picture undistorted into the
// first one's frame.
// Sound is copied (CopyEdit, in the MP4/QuickTime family: the first
// segment's start and the last one's end cut at the sample by the track's
// edit list, which every player honours for sound; PCM's packets are cut at
// the sample instead) or encoded. Each segment's picture and sound meet at
// its seam (see ExportSegment::zero).
#pragma once

#include "platform/media/codec/ExportComponent.h"
#include "platform/media/codec/ExportSettings.h"
#include "platform/media/export/ExportError.h"
#include "platform/media/source/KeyFrameProbe.h"
#include "platform/media/source/MediaIndex.h"
#include "platform/media/source/Movie.h"

#include <vector>

namespace media {

enum class StreamAction { None, Copy, CopyEdit, Smart, Encode }; // CopyEdit: sound only

// A stretch of a segment's picture, in the order the output shows it. The
// packets [firstPacket, lastPacket] of the source's video index (decode
// order) are read for it. A copied run writes them all but the leading
// pictures of its first packet, a key frame (those after it in decode order
// and shown before it, which need the group before); an encoded run
// decodes them and encodes the frames shown from `showFrom` up to (not
// including) `showTo`, presentation times in the source's time base.
struct VideoRun {
    bool copied = true;
    int64_t firstPacket = 0;
    int64_t lastPacket = 0;
    int64_t showFrom = 0;
    int64_t showTo = 0;
};

// The picture a segment reads. Times in the source's video time base.
struct VideoCut {
    int64_t firstPacket = 0; // the packets read, decode order
    int64_t lastPacket = 0;
    int64_t zeroPts = 0;     // the presentation time that lands on the segment's start
    int64_t endPts = 0;      // the first presentation time past the segment
    std::vector<VideoRun> runs; // every way but Encode
};

// The sound a segment reads, in seconds of the source's time line.
struct SoundCut {
    double feedFrom = 0; // packets that end before this are passed over
    double feedTo = 0;   // the first packet from here on ends the segment
    // The last packet before the segment's end that the index lists; the
    // source is cut short when reading ends before it. AV_NOPTS_VALUE when
    // the segment holds none.
    int64_t lastPts = AV_NOPTS_VALUE;
    // Copied with an edit list: the segment's start lands exactly on the
    // output's start (the packet holding it and the one before it, which
    // primes the decoder, are copied and shown only from the start), and
    // the packets up to the one holding its end are copied.
    bool exactStart = false;
    bool exactEnd = false;
    // PCM copied: its packets are cut to the segment at the sample.
    bool trimPackets = false;
    // Seconds of sound before the segment's start that the output begins
    // with: AVI keeps no presentation times, so copied pictures that decode
    // ahead of their presentation show that much later than the sound
    // starts, and the sound starts that much earlier in the source to stay
    // with them.
    double lead = 0;
};

// One segment of the edit list as the export writes it: where it reads
// its source and where it lands in the output.
struct ExportSegment {
    const MediaIndex* source = nullptr;
    double start = 0;  // seconds of the source's time line, on frame starts
    double length = 0;
    double offset = 0; // where the segment begins in the output, seconds
    // The time of the source that lands on `offset`, seconds: where copied
    // pictures begin the segment, the start of its first frame (a piece
    // whose picture starts a little after its sound keeps the two apart as
    // it shows them), else `start`. The sound follows it.
    double zero = 0;
    VideoCut video;    // when the source has video and the output has a picture
    SoundCut sound;    // when the source has sound and the output has sound
};

class ExportPlan {
public:
    // Plans the export of the segments; the sources must be present.
    // kNothingToExport when the segments or the format hold nothing to
    // write, kFormatRejected when the format is not known.
    static ExportStatus Make(const ExportComponent& component, const ExportSettings& settings,
                             const std::vector<MovieSegment>& segments, KeyFrameProbe& probe, ExportPlan& plan);

    const AVOutputFormat* format = nullptr;
    bool editLists = false;                 // the format keeps an edit list per track
    const MediaIndex* firstVideo = nullptr; // the first segment's source with video, its shape rules
    const MediaIndex* firstAudio = nullptr;
    StreamAction video = StreamAction::None;
    StreamAction audio = StreamAction::None;
    // Copied pictures: how far the output's decode times run ahead of the
    // presentation times (ticks of the first source's video time base), so
    // that decode times rise and never pass presentation times.
    int64_t decodeDelay = 0;
    double total = 0; // seconds of output
    std::vector<ExportSegment> segments;
};

const char* StreamActionName(StreamAction action);

// Bytes of one sample of every channel of PCM sound, which a copy can cut
// anywhere; 0 for other codecs.
int SampleBytes(const AVCodecParameters& parameters);

// Whether the component writes the MP4/QuickTime family's edit lists.
bool WritesEditLists(const ExportComponent& component);

} // namespace media
