// Reads the packets of one segment's source: the indexed video and sound
// streams of the file, from a seek point on, in file order. One segment,
// the calling thread; owns the file's libav context.
#pragma once

#include "platform/media/ExportError.h"
#include "platform/media/LibavPtr.h"
#include "platform/media/MediaIndex.h"

namespace media {

class SegmentReader {
public:
    // Opens the source for its video stream, its sound stream or both; the
    // other streams of the file are not read. kSourceUnreadable when the
    // file no longer opens as it did when it was indexed.
    ExportStatus Open(const MediaIndex& index, bool video, bool sound);

    int VideoStream() const { return video_; } // -1 when not read
    int SoundStream() const { return sound_; }
    const AVStream& Stream(int index) const { return *input_->streams[index]; }

    // Moves to the last key frame of `stream` at or before `timestamp`
    // (the stream's time base), or as near as the file allows.
    void Seek(int stream, int64_t timestamp);

    // The next packet of a read stream; the packet a file cut short ends
    // in is passed over, as the index leaves it out. End of file: Ok with
    // `end` set.
    ExportStatus Read(AVPacket* packet, bool& end);

private:
    const MediaIndex* index_ = nullptr; // the caller's, outlives the reader
    InputContextPtr input_;
    int video_ = -1;
    int sound_ = -1;
};

} // namespace media
