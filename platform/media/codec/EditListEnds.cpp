#include "platform/media/codec/EditListEnds.h"

#include "platform/media/codec/FileIo.h"
#include "platform/media/codec/IsoBoxes.h"
#include "platform/media/codec/Rounding.h"

#include <algorithm>
#include <cmath>
#include <sys/types.h>
#include <unistd.h>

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

// The movie box of a file open for reading and writing (the caller's
// descriptor): its boxes (which point into the box read, owned here), the
// movie header's duration, and the write that puts the box back in place.
struct MovieUpdate {
    int fd = -1;
    iso::MovieBox movie;
    std::vector<Box> boxes;
    Field duration;

    bool Open(int file)
    {
        fd = file;
        auto read = iso::ReadMovieBox(fd);
        if (!read)
            return false;
        movie = std::move(*read);
        auto children = iso::Children(movie.body.data(), movie.body.size());
        if (!children)
            return false;
        boxes = std::move(*children);
        const Box* mvhd = iso::Find(boxes, "mvhd");
        return mvhd && HeaderDuration(*mvhd, 16, 24, duration);
    }

    bool Write() const
    {
        const ssize_t put = ::pwrite(fd, movie.body.data(), movie.body.size(), off_t(movie.bodyAt));
        return put >= 0 && size_t(put) == movie.body.size();
    }
};

// The edit list's entries: where each starts in the media (-1: an empty
// edit) and the field of its duration.
struct Edit {
    Field duration;
    uint8_t* mediaTime = nullptr;
    bool wide = false;
    int64_t MediaTime() const { return wide ? int64_t(Be64(mediaTime)) : int32_t(Be32(mediaTime)); }
    void SetMediaTime(int64_t value) const
    {
        if (wide)
            iso::PutBe64(mediaTime, uint64_t(value));
        else
            iso::PutBe32(mediaTime, uint32_t(int32_t(value)));
    }
};

std::optional<std::vector<Edit>> Edits(const Box& elst)
{
    if (elst.size < 8)
        return std::nullopt;
    const bool wide = elst.body[0] == 1;
    const uint64_t entry = wide ? 20 : 12;
    const uint64_t count = Be32(elst.body + 4);
    if (count * entry > elst.size - 8)
        return std::nullopt;
    std::vector<Edit> edits;
    for (uint64_t i = 0; i < count; ++i) {
        uint8_t* at = elst.body + 8 + i * entry;
        edits.push_back(Edit{Field{at, wide}, at + (wide ? 8 : 4), wide});
    }
    return edits;
}

// Sets the track's last edit that shows media to end at `end` (movie time
// scale units from the start); returns the track's new duration, the sum
// of its edits, or nothing when the edit list does not read.
std::optional<uint64_t> SetTrackEnd(const Box& elst, uint64_t end)
{
    const auto edits = Edits(elst);
    if (!edits || edits->empty())
        return std::nullopt;
    uint64_t before = 0; // what the edits before the last one take
    for (size_t i = 0; i + 1 < edits->size(); ++i)
        before += (*edits)[i].duration.Get();
    const Edit& last = edits->back();
    if (last.MediaTime() < 0 || end <= before)
        return std::nullopt;
    last.duration.Set(end - before);
    return end;
}

} // namespace

bool SetEditListEnds(const std::string& path, const std::vector<TrackEnd>& ends)
{
    const FileDescriptor file = OpenForUpdating(path);
    return SetEditListEnds(file.Get(), ends);
}

bool SetEditListEnds(int fd, const std::vector<TrackEnd>& ends)
{
    MovieUpdate update;
    if (!update.Open(fd))
        return false;
    const uint32_t scale = Be32(update.duration.at - 4); // the time scale stands before the duration
    if (scale == 0)
        return false;

    uint64_t longest = 0;
    size_t set = 0;
    for (const Box& trak : update.boxes) {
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
    update.duration.Set(longest);
    return update.Write();
}

namespace {

// One track of the movie box, as MatchHintEdits reads it.
struct TrackBoxes {
    uint32_t id = 0;
    Field duration;        // the track header's, movie time scale
    uint32_t scale = 0;    // the media header's time scale
    std::optional<Box> elst;
    uint32_t hinted = 0;   // the track a hint track hints, 0 for other tracks
};

std::optional<TrackBoxes> ReadTrack(const Box& trak)
{
    TrackBoxes track;
    const auto tkhd = iso::Descend(trak, {"tkhd"});
    const auto mdhd = iso::Descend(trak, {"mdia", "mdhd"});
    if (!tkhd || !tkhd->type || !HeaderDuration(*tkhd, 20, 28, track.duration) || !mdhd || !mdhd->type)
        return std::nullopt;
    track.id = Be32(tkhd->body + (track.duration.wide ? 20 : 12));
    Field mediaDuration;
    if (!HeaderDuration(*mdhd, 16, 24, mediaDuration))
        return std::nullopt;
    track.scale = Be32(mediaDuration.at - 4);
    track.elst = iso::Descend(trak, {"edts", "elst"});
    const auto hint = iso::Descend(trak, {"tref", "hint"});
    if (hint && hint->type && hint->size >= 4)
        track.hinted = Be32(hint->body);
    return track;
}

} // namespace

bool MatchHintEdits(int fd)
{
    MovieUpdate update;
    if (!update.Open(fd))
        return false;
    std::vector<TrackBoxes> tracks;
    for (const Box& trak : update.boxes)
        if (iso::IsType(trak, "trak")) {
            auto track = ReadTrack(trak);
            if (!track)
                return false;
            tracks.push_back(*track);
        }
    for (TrackBoxes& hint : tracks) {
        if (!hint.hinted)
            continue;
        const auto hinted = std::find_if(tracks.begin(), tracks.end(), [&](const TrackBoxes& t) { return t.id == hint.hinted; });
        if (hinted == tracks.end() || !hint.elst || !hint.elst->type || !hinted->elst || !hinted->elst->type ||
            hinted->scale == 0)
            return false;
        const auto own = Edits(*hint.elst), shown = Edits(*hinted->elst);
        if (!own || own->size() != 1 || !shown || shown->empty() || shown->back().MediaTime() < 0)
            return false;
        // The hinted track's edit that shows media; an empty edit before it
        // delays it, which a hint track's one edit cannot.
        const Edit& media = shown->back();
        own->front().duration.Set(media.duration.Get());
        own->front().SetMediaTime(RoundToInt64(double(media.MediaTime()) * hint.scale / hinted->scale));
        hint.duration.Set(media.duration.Get());
    }
    uint64_t longest = 0;
    for (const TrackBoxes& track : tracks)
        longest = std::max(longest, track.duration.Get());
    update.duration.Set(longest);
    return update.Write();
}

} // namespace media
