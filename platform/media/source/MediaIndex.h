// What one movie file holds, read once when it is opened: the chosen video
// and audio streams with their codec parameters, and a packet index of each
// (time stamps, sizes and key flags, read without decoding). The index
// answers key-frame and data-size questions and plans frame-exact cuts.
//
// Immutable once built and shared by every object that works on the file.
#pragma once

#include "platform/media/codec/LibavPtr.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace media {

struct IndexedPacket {
    int64_t pts = 0;      // presentation time, stream time base
    int64_t dts = 0;      // decode time, stream time base; made from the presentation
                          // times where the file leaves them out or out of order
    int64_t duration = 0; // stream time base; filled in when the file has none
    int64_t size = 0;     // bytes
    bool key = false;
    // Not shown: the container's edit list starts or ends the presentation
    // past it; it is read and decoded only for the frames that depend on it.
    // Never listed in byPts.
    bool discard = false;
};

struct IndexedStream {
    int stream = -1; // index in the file, -1 when the file has none
    AVRational timeBase{0, 1};
    CodecParametersPtr parameters;
    std::vector<IndexedPacket> packets; // decode order
    std::vector<uint32_t> byPts;        // packet numbers in presentation order

    // Made from the packets once they are final (Tabulate): what the export
    // asks of every segment, found by binary search, so that a segment
    // costs what its own span holds rather than what the movie holds.
    std::vector<uint32_t> keysByPts;  // the key frames' packet numbers, presentation order
    // The smallest presentation time from packet n on (decode order);
    // INT64_MAX at packets.size().
    std::vector<int64_t> laterMinPts;
    // Movie seconds where packets end: the latest end among packets 0 .. n
    // in decode order, and among byPts[0 .. i] in presentation order. An
    // end is the packet's time plus its duration, as seconds.
    std::vector<double> endsUpTo;
    std::vector<double> shownEndsUpTo;
    // Movie seconds where the last shown packet ends (its time stamp plus
    // its duration, converted together); 0 without packets.
    double shownEnd = 0;

    bool Present() const { return stream >= 0; }
};

struct MediaIndex {
    std::string path;
    std::string formatName; // the demuxer's short name
    int64_t fileSize = 0;
    int64_t fileTime = 0; // modification time, nanoseconds; detects a changed file
    bool fromSampleTables = false; // the packets were listed from the container's tables, not read
    // False for the index of a file whose header alone has been read
    // (StagedIndex::Header): no packets, and the origin and duration the
    // header states.
    bool complete = true;

    IndexedStream video;
    IndexedStream audio;

    double origin = 0;   // seconds: stream time that is movie time 0
    double duration = 0; // seconds
    // The size pictures are shown at: sample aspect ratio applied to the
    // width, then turned upright.
    int displayWidth = 0;
    int displayHeight = 0;
    int rotation = 0; // degrees clockwise a decoded picture turns to stand upright: 0, 90, 180, 270
    // The video's display matrix as the file gives it (nine 16.16 and 2.30
    // values), empty when it has none; a copy of the stream carries it on.
    std::vector<int32_t> displayMatrix;
    AVRational frameRate{0, 1}; // video frames per second, 0/1 without video
    int64_t timeScale = 600;    // movie time units per second

    // Movie time in seconds of a stream time stamp.
    double Seconds(const IndexedStream& stream, int64_t ts) const
    {
        return ts * av_q2d(stream.timeBase) - origin;
    }
    // Movie time in time-scale units of a stream time stamp (exact rescale).
    int64_t Units(const IndexedStream& stream, int64_t ts) const;
    // Seconds within which a time stamp of the stream stands for a given
    // time. A clock the frames do not fit on rounds their times: on
    // Matroska's milliseconds frame 32 at 30 fps says 1.067 s and is still
    // the one shown from 32/30 s on. Then half a tick (at most a quarter
    // of a frame), else a microsecond.
    double Slack(const IndexedStream& stream) const;

    // Whether a packet read from the stream is one of those the index
    // leaves out for times that cannot be believed (see IndexReading): shown
    // a day or more before or after every listed packet, or a day or more
    // from its own decode time. Every reader passes over such a packet.
    bool Unbelievable(const IndexedStream& stream, const AVPacket& packet) const;

    // The video packet shown at a movie time: the last frame (presentation
    // order) whose time is at or before it, within the slack; the first
    // frame before the first time stamp. -1 without video.
    int64_t VideoFrameAt(double seconds) const;

    // The first place in the stream's byPts whose time is at or after
    // `seconds` (byPts.size() when none is).
    size_t ShownFrom(const IndexedStream& stream, double seconds) const;
    // The first packet (decode order) that ends after `seconds`;
    // packets.size() when none does.
    size_t FirstEndingAfter(const IndexedStream& stream, double seconds) const;

    // The key frame (packet number) that decoding starts from to show a
    // video packet: the last one at or before it in decode order that is
    // not shown after it. In an open group of pictures the frames that
    // follow a key frame in decode order but are shown before it depend on
    // the group before.
    int64_t DecodeStartFor(int64_t packet) const;
};

// How the packet index is gathered. Both give the same index.
//
// Either way the index holds only packets whose times can be believed: the
// packets that a file cut short ends in are left out, and so are runs of
// packets whose times leap a day or more away from the stream's line and
// that the packets around them contradict (one damaged byte in a time field
// gives such leaps); a packet duration of a day or more is taken for
// unknown. Movie time 0 is the earliest first presentation time of the two
// streams as libavformat reads it (pre-roll that decodes to nothing, such
// as Vorbis's first packet, lies before it), and sound the decoder trims off
// a stream's last packet does not count towards the duration.
enum class IndexReading {
    // From the container's own sample tables where it has complete ones
    // (the ISO/QuickTime family), checked against the packets at both ends
    // of the file; otherwise by reading every packet.
    Fastest,
    // By reading every packet of the file.
    EveryPacket,
};

// Reads the file's header and the packets of its best video and audio
// streams. Null when the file is not a movie: it does not open in
// libavformat, holds neither video nor audio that can be decoded, or
// holds no packet of them.
std::shared_ptr<const MediaIndex> BuildMediaIndex(const std::string& path,
                                                  IndexReading reading = IndexReading::Fastest);

// The same in two steps: Start reads the file's header (quick, whatever
// the file's length), Finish its packets (the whole file for a container
// without sample tables). Finish may run on another thread than Start;
// one thread at a time.
class StagedIndex {
public:
    // Null when the file is not a movie as far as its header tells.
    static std::unique_ptr<StagedIndex> Start(const std::string& path, IndexReading reading = IndexReading::Fastest);
    ~StagedIndex();
    StagedIndex(const StagedIndex&) = delete;
    StagedIndex& operator=(const StagedIndex&) = delete;

    // What the header tells (complete false): streams, picture size, frame
    // rate, time scale, and the origin and duration the header states.
    std::shared_ptr<const MediaIndex> Header() const;
    // The complete index, as BuildMediaIndex gives it; null when the
    // packets make no movie, or when `stop` was set while they were read.
    // Once only.
    std::shared_ptr<const MediaIndex> Finish(const std::atomic<bool>* stop = nullptr);

private:
    struct State;
    explicit StagedIndex(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

// Makes the lookups of both streams (IndexedStream) from their packets and
// the movie's origin; BuildMediaIndex does it for the indexes it reads, and
// an index put together by other means must have it done before use.
void Tabulate(MediaIndex& index);

// Whether a packet read is the index's packet: by presentation time, or
// decode time where the file gives none.
bool SamePacket(const IndexedPacket& listed, const AVPacket& read);

// Opens a movie file for reading its packets; null when libavformat cannot.
// Every reader of a file opens it through here, so that all of them see
// the time stamps the index holds: presentation times the container leaves
// out (reference frames among B-frames in AVI, for one) are filled in from
// the packets that follow, as libavformat does on request.
// `block`: the bytes read at a time; readers that go through much of the
// file (the index, an export's sources) read in large blocks.
InputContextPtr OpenMovieFile(const std::string& path, int block = 32768);

// Size and modification time of a file, {-1, -1} when it cannot be read.
std::pair<int64_t, int64_t> FileStamp(const std::string& path);

// Degrees clockwise that the stream's pictures turn to stand upright, from
// its display matrix (phones record sideways and say so there): 0, 90, 180
// or 270.
int DisplayRotation(const AVStream& stream);

// Whether a packet read is the one that a file cut short ends in: its data
// runs to the end of the file and libavformat found less than it asked for.
// Such a packet is left out of the index and skipped by every reader.
bool IsCutOff(const AVPacket& packet, int64_t fileSize);

} // namespace media
