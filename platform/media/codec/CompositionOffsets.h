// The composition offsets of the tracks of an ISO base media (MP4, MOV,
// 3GP, M4A) file: for every sample in decode order, how far its
// presentation time lies after its decode time. libavformat keeps these to
// itself until it hands out packets, so the packet index reads them here
// from the file's "ctts" boxes and takes the rest from the demuxer's own
// sample index, without reading the media data.
//
// Plain data; no libav types. Thread: any.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace media {

struct OffsetRun {
    uint32_t count = 0; // samples in a row with this offset
    int32_t offset = 0; // track time units
};

struct TrackOffsets {
    uint32_t trackId = 0;
    std::vector<OffsetRun> runs; // decode order; empty without "ctts"
    uint64_t samples = 0;        // the sum of the runs' counts
};

// Every track of the file's movie box. Nothing when the file is not laid
// out as one plain movie box with its sample tables (no "moov", a
// compressed or fragmented movie, boxes that overrun their parent or the
// file, a table that does not fit its box).
std::optional<std::vector<TrackOffsets>> ReadCompositionOffsets(const std::string& path);

} // namespace media
