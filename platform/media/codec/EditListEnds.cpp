#include "platform/media/codec/EditListEnds.h"

#include "platform/media/codec/IsoBoxes.h"
#include "platform/media/codec/Rounding.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <sys/types.h>

namespace media {

namespace {

using iso::Be32;
using iso::Be64;
using iso::Box;

// A duration field of a full box: 32 bits in version 0, 64 in version 1.
struct Field {
    uint8_t* at = nullptr;
    bool wide = false;
    uint64_t Get() const { return wide ? Be64(at) : Be32(at); }
    void Set(uint64_t value) const
    {
        if (wide)
            iso::PutBe64(at, value);
        else
            iso::PutBe32(at, uint32_t(std::min<uint64_t>(value, UINT32_MAX)));
    }
};

// The duration field of a movie or track header; `v0At` and `v1At` are
// its offsets in the two versions.
bool HeaderDuration(const Box& box, uint64_t v0At, uint64_t v1At, Field& field)
{
    if (box.size < 4)
        return false;
    field.wide = box.body[0] == 1;
    const uint64_t at = field.wide ? v1At : v0At;
    if (box.size < at + (field.wide ? 8 : 4))
        return false;
    field.at = box.body + at;
    return true;
}

// Sets the track's last edit that shows media to end at `end` (movie time
// scale units from the start); returns the track's new duration, the sum
// of its edits, or nothing when the edit list does not read.
std::optional<uint64_t> SetTrackEnd(const Box& elst, uint64_t end)
{
    if (elst.size < 8)
        return std::nullopt;
    const bool wide = elst.body[0] == 1;
    const uint64_t entry = wide ? 20 : 12;
    const uint64_t count = Be32(elst.body + 4);
    if (count == 0 || count * entry > elst.size - 8)
        return std::nullopt;
    uint64_t before = 0; // what the edits before the last one take
    for (uint64_t i = 0; i + 1 < count; ++i)
        before += Field{elst.body + 8 + i * entry, wide}.Get();
    const Field last{elst.body + 8 + (count - 1) * entry, wide};
    const int64_t mediaTime = wide ? int64_t(Be64(last.at + 8)) : int32_t(Be32(last.at + 4));
    if (mediaTime < 0 || end <= before)
        return std::nullopt;
    last.Set(end - before);
    return end;
}

} // namespace

bool SetEditListEnds(const std::string& path, const std::vector<TrackEnd>& ends)
{
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "r+b"), &std::fclose);
    auto movie = iso::ReadMovieBox(file.get());
    if (!movie)
        return false;
    const auto boxes = iso::Children(movie->body.data(), movie->body.size());
    if (!boxes)
        return false;
    const Box* mvhd = iso::Find(*boxes, "mvhd");
    Field movieDuration;
    if (!mvhd || !HeaderDuration(*mvhd, 16, 24, movieDuration))
        return false;
    const uint32_t scale = Be32(movieDuration.at - 4); // the time scale stands before the duration
    if (scale == 0)
        return false;

    uint64_t longest = 0;
    size_t set = 0;
    for (const Box& trak : *boxes) {
        if (!iso::IsType(trak, "trak"))
            continue;
        const auto tkhd = iso::Descend(trak, {"tkhd"});
        Field trackDuration;
        if (!tkhd || !tkhd->type || !HeaderDuration(*tkhd, 20, 28, trackDuration))
            return false;
        const uint32_t id = Be32(tkhd->body + (trackDuration.wide ? 20 : 12));
        const auto wanted = std::find_if(ends.begin(), ends.end(), [&](const TrackEnd& e) { return e.trackId == id; });
        if (wanted != ends.end()) {
            const auto elst = iso::Descend(trak, {"edts", "elst"});
            if (!elst || !elst->type)
                return false;
            // Rounded down: a frame that starts at the end stays out.
            const auto duration = SetTrackEnd(*elst, FloorToUint64(wanted->seconds * scale + 1e-6));
            if (!duration)
                return false;
            trackDuration.Set(*duration);
            ++set;
        }
        longest = std::max(longest, trackDuration.Get());
    }
    if (set != ends.size())
        return false;
    movieDuration.Set(longest);
    return fseeko(file.get(), off_t(movie->bodyAt), SEEK_SET) == 0 &&
           std::fwrite(movie->body.data(), 1, movie->body.size(), file.get()) == movie->body.size() &&
           std::fflush(file.get()) == 0;
}

} // namespace media
