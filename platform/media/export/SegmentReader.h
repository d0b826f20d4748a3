// Reads the packets of one segment's source: the indexed video and sound
// streams of the file, from a seek point on, in file order. One segment,
// the calling thread; owns the file's libav context while it reads, taken
// from the open source files and given back to them when it goes, unless
// reading failed.
#pragma once

#include "platform/media/codec/LibavPtr.h"
#include "platform/media/export/ExportError.h"
#include "platform/media/source/MediaIndex.h"
#include "platform/media/source/SourceFiles.h"

#include <deque>

namespace media {

class SegmentReader {
public:
    explicit SegmentReader(SourceFiles& files) : files_(files) {}
    ~SegmentReader();
    SegmentReader(const SegmentReader&) = delete;
    SegmentReader& operator=(const SegmentReader&) = delete;

    // Opens the source for its video stream, its sound stream or both; the
    // other streams of the file are not read. kSourceUnreadable when the
    // file no longer opens as it did when it was indexed. A context still
    // open from an earlier segment is used again; Seek then says where
    // reading starts.
    ExportStatus Open(const MediaIndex& index, bool video, bool sound);

    int VideoStream() const { return video_; } // -1 when not read
    int SoundStream() const { return sound_; }
    const AVStream& Stream(int index) const { return *input_->streams[index]; }

    // What a segment reads first: the video packet it starts from (null
    // when it reads no video) and the time (source seconds) from which its
    // sound is needed, sound ending before it being passed over.
    struct Start {
        const IndexedPacket* video = nullptr;
        bool sound = false;
        double soundFrom = 0;
    };
    // Reading goes on from where the last reader of the file stopped, the
    // packets read since the start given handed out again first, when
    // those are still at hand: no seek, and the file read once from end to
    // end for pieces that follow each other. False, nothing changed, when
    // they are not (Seek or Rewind then).
    bool GoOn(const Start& start);
    // Moves to the last key frame of `stream` at or before `timestamp`
    // (the stream's time base), or as near as the file allows; where the
    // file allows no seek, reading starts at its beginning.
    void Seek(int stream, int64_t timestamp);
    // Reading starts at the file's beginning, with no seek (a context that
    // an earlier segment read is opened afresh): a seek in a damaged file
    // may miss its start, as a fragment whose time is years away misleads
    // the demuxer's search.
    void Rewind();

    // The next packet of a read stream; the packet a file cut short ends
    // in and those whose times cannot be believed are passed over, as the
    // index leaves them out. End of file: Ok with `end` set.
    ExportStatus Read(AVPacket* packet, bool& end);

private:
    ExportStatus Prepare();
    void Reopen();

    void Forget();
    // Keeps a packet read for a next segment (see GoOn).
    void Remember(const AVPacket& read);
    void Remember(PacketPtr kept);

    SourceFiles& files_;                // the export's, outlives the reader
    const MediaIndex* index_ = nullptr; // the caller's, outlives the reader
    InputContextPtr input_;
    // The packets read last, in the order read, up to where input_ stands
    // (kept within kReadBack* below), and the first of them Read hands out
    // again.
    std::deque<PacketPtr> readBack_;
    size_t readBackBytes_ = 0;
    size_t replay_ = 0;
    // Packets counted from the first read since the last seek: the front
    // of readBack_, and the last two video key frames read.
    uint64_t firstKept_ = 0;
    uint64_t keysKept_[2] = {0, 0};
    bool reused_ = false; // input_ was open before this segment
    bool failed_ = false; // input_ is not given back
    int video_ = -1;
    int sound_ = -1;
};

} // namespace media
