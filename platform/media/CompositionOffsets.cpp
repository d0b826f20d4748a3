#include "platform/media/CompositionOffsets.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <memory>

namespace media {

namespace {

// The movie box holds every table of the file; past this size it is not
// worth holding in memory only to save one read of the file.
constexpr uint64_t kLargestMovieBox = uint64_t(256) << 20;

uint32_t Be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

uint64_t Be64(const uint8_t* p) { return uint64_t(Be32(p)) << 32 | Be32(p + 4); }

bool IsType(const uint8_t* type, const char* name) { return std::memcmp(type, name, 4) == 0; }

struct Box {
    const uint8_t* type = nullptr;
    const uint8_t* body = nullptr;
    uint64_t size = 0; // of the body
};

// The boxes directly inside [data, data + size), or nothing when one of
// them overruns it.
std::optional<std::vector<Box>> Children(const uint8_t* data, uint64_t size)
{
    std::vector<Box> boxes;
    uint64_t at = 0;
    while (size - at >= 8) {
        uint64_t length = Be32(data + at);
        uint64_t header = 8;
        if (length == 1) {
            if (size - at < 16)
                return std::nullopt;
            length = Be64(data + at + 8);
            header = 16;
        } else if (length == 0) {
            length = size - at;
        }
        if (length < header || length > size - at)
            return std::nullopt;
        boxes.push_back(Box{data + at + 4, data + at + header, length - header});
        at += length;
    }
    return boxes;
}

const Box* Find(const std::vector<Box>& boxes, const char* name)
{
    for (const Box& box : boxes)
        if (IsType(box.type, name))
            return &box;
    return nullptr;
}

// The box reached from `box` through the named boxes, each inside the one
// before: an empty Box when one of them is missing, nothing when a box on
// the way overruns its parent.
std::optional<Box> Descend(Box box, std::initializer_list<const char*> names)
{
    for (const char* name : names) {
        const auto children = Children(box.body, box.size);
        if (!children)
            return std::nullopt;
        const Box* found = Find(*children, name);
        if (!found)
            return Box{};
        box = *found;
    }
    return box;
}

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
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file || std::fseek(file.get(), 0, SEEK_END) != 0)
        return std::nullopt;
    const long end = std::ftell(file.get());
    if (end <= 0)
        return std::nullopt;
    const uint64_t fileSize = uint64_t(end);

    // Find the movie box among the top-level boxes; the media data may
    // stand before or after it.
    uint64_t at = 0, moovAt = 0, moovSize = 0;
    bool found = false;
    while (fileSize - at >= 8) {
        uint8_t header[16];
        if (fseeko(file.get(), off_t(at), SEEK_SET) != 0 || std::fread(header, 1, 8, file.get()) != 8)
            return std::nullopt;
        uint64_t length = Be32(header);
        uint64_t headerSize = 8;
        if (length == 1) {
            if (std::fread(header + 8, 1, 8, file.get()) != 8)
                return std::nullopt;
            length = Be64(header + 8);
            headerSize = 16;
        } else if (length == 0) {
            length = fileSize - at;
        }
        if (length < headerSize || length > fileSize - at)
            return std::nullopt;
        if (IsType(header + 4, "moof"))
            return std::nullopt; // fragments add samples the movie box does not list
        if (IsType(header + 4, "moov")) {
            if (found)
                return std::nullopt;
            found = true;
            moovAt = at + headerSize;
            moovSize = length - headerSize;
        }
        at += length;
    }
    if (!found || moovSize > kLargestMovieBox)
        return std::nullopt;

    std::vector<uint8_t> moov(moovSize);
    if (fseeko(file.get(), off_t(moovAt), SEEK_SET) != 0
        || std::fread(moov.data(), 1, moov.size(), file.get()) != moov.size())
        return std::nullopt;
    const auto boxes = Children(moov.data(), moov.size());
    if (!boxes || Find(*boxes, "cmov") || Find(*boxes, "mvex"))
        return std::nullopt;

    std::vector<TrackOffsets> tracks;
    for (const Box& box : *boxes) {
        if (!IsType(box.type, "trak"))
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
