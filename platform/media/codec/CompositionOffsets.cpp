#include "platform/media/codec/CompositionOffsets.h"

#include "platform/media/codec/FileIo.h"
#include "platform/media/codec/IsoBoxes.h"

#include <utility>

namespace media {

namespace {

using iso::Be32;
using iso::Box;
using iso::Children;
using iso::Descend;
using iso::Find;

// Reads one "trak" box; false when its tables do not fit their boxes.
bool ReadTrack(const Box& trak, TrackOffsets& track)
{
    const auto parts = Children(trak.body, trak.size);
    if (!parts)
        return false;
    const Box* tkhd = Find(*parts, "tkhd");
    const Box* mdia = Find(*parts, "mdia");
    if (!tkhd || !mdia || tkhd->size < 4)
        return false;
    const uint64_t idAt = tkhd->body[0] == 1 ? 20 : 12; // after the version, flags and two times
    if (tkhd->size < idAt + 4)
        return false;
    track.trackId = Be32(tkhd->body + idAt);

    // A track without sample tables or without offsets reads as one
    // without offsets.
    const auto ctts = Descend(*mdia, {"minf", "stbl", "ctts"});
    if (!ctts)
        return false;
    if (!ctts->type)
        return true;
    if (ctts->size < 8)
        return false;
    const uint32_t entries = Be32(ctts->body + 4);
    if (uint64_t(entries) * 8 > ctts->size - 8)
        return false;
    track.runs.reserve(entries);
    for (uint32_t i = 0; i < entries; ++i) {
        const uint8_t* entry = ctts->body + 8 + uint64_t(i) * 8;
        // Both fields are read as signed, as the demuxer reads them; an
        // entry without samples is passed over.
        const int32_t count = int32_t(Be32(entry));
        const int32_t offset = int32_t(Be32(entry + 4));
        if (count <= 0)
            continue;
        if (offset < -(1 << 28) && i + 2 < entries) {
            // The demuxer drops a table with such an offset altogether.
            track.runs.clear();
            track.samples = 0;
            return true;
        }
        track.runs.push_back(OffsetRun{uint32_t(count), offset});
        track.samples += uint32_t(count);
    }
    return true;
}

} // namespace

std::optional<std::vector<TrackOffsets>> ReadCompositionOffsets(const std::string& path)
{
    const FileDescriptor file = OpenForReading(path);
    auto movie = iso::ReadMovieBox(file.Get());
    if (!movie)
        return std::nullopt;
    std::vector<uint8_t>& moov = movie->body;
    const auto boxes = Children(moov.data(), moov.size());
    if (!boxes || Find(*boxes, "cmov") || Find(*boxes, "mvex"))
        return std::nullopt;

    std::vector<TrackOffsets> tracks;
    for (const Box& box : *boxes) {
        if (!iso::IsType(box, "trak"))
            continue;
        TrackOffsets track;
        if (!ReadTrack(box, track))
            return std::nullopt;
        for (const TrackOffsets& other : tracks)
            if (other.trackId == track.trackId)
                return std::nullopt;
        tracks.push_back(std::move(track));
    }
    return tracks;
}

} // namespace media
