/*
 * Reads the box structure of ISO base media files, where each box header is a big-endian 32-bit
 * length and a four-byte type, a length of 1 means a 64-bit length follows, and a length of 0
 * means the box runs to the end of whatever holds it. Children walks one level of boxes held in
 * memory and returns views that point into the caller's buffer, so they stay valid only while that
 * buffer lives. Descend repeats that walk down a path of box types. ReadMovieBox walks the file's
 * top level with pread, reading only headers and skipping bodies, then loads the one movie box
 * body.
 */
#include "platform/media/codec/IsoBoxes.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace media::iso {

namespace {
// The movie box holds every table of the file; past this size it is not
// worth holding in memory.
constexpr uint64_t kLargestMovieBox = uint64_t(256) << 20;
} // namespace

// Most significant byte first, matching Be32; `p` needs four writable bytes.
void PutBe32(uint8_t* p, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(value >> (24 - 8 * i));
}

void PutBe64(uint8_t* p, uint64_t value)
{
    // High word first, so Be64 reads back what this writes.
    PutBe32(p, uint32_t(value >> 32));
    PutBe32(p + 4, uint32_t(value));
}

bool IsType(const Box& box, const char* name) { return box.type && std::memcmp(box.type, name, 4) == 0; }

std::optional<std::vector<Box>> Children(uint8_t* data, uint64_t size)
{
    std::vector<Box> boxes;
    uint64_t at = 0;
    // Fewer than 8 bytes left at the end end the walk without an error.
    while (size - at >= 8) {
        uint64_t length = Be32(data + at);
        uint64_t header = 8;
        if (length == 1) {
            if (size - at < 16)
                return std::nullopt;
            length = Be64(data + at + 8);
            header = 16;
        } else if (length == 0) {
            // Length 0: the box takes all that remains of the parent.
            length = size - at;
        }
        // Compared against `size - at`, not `at + length`, so a huge 64-bit length cannot wrap:
        // size 100, at 92, length 16 gives 16 > 8 and fails.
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
        if (IsType(box, name))
            return &box;
    return nullptr;
}

std::optional<Box> Descend(Box box, std::initializer_list<const char*> names)
{
    for (const char* name : names) {
        const auto children = Children(box.body, box.size);
        if (!children)
            return std::nullopt;
        const Box* found = Find(*children, name);
        // An empty Box (null type) for a missing box, unlike nullopt, which means an overrun.
        if (!found)
            return Box{};
        box = *found;
    }
    return box;
}

namespace {

// Reads exactly `size` bytes at `at`; false at the end of the file or on
// an error.
bool ReadAt(int fd, uint64_t at, void* into, uint64_t size)
{
    auto* bytes = static_cast<uint8_t*>(into);
    while (size > 0) {
        // pread may return fewer bytes than asked; the loop keeps reading, retries on EINTR, and
        // treats 0 (end of file) as failure.
        const ssize_t got = ::pread(fd, bytes, size_t(size), off_t(at));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        bytes += got;
        at += uint64_t(got);
        size -= uint64_t(got);
    }
    return true;
}

} // namespace

std::optional<MovieBox> ReadMovieBox(int fd)
{
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0 || info.st_size <= 0)
        return std::nullopt;
    const uint64_t fileSize = uint64_t(info.st_size);

    // Find the movie box among the top-level boxes; the media data may
    // stand before or after it.
    uint64_t at = 0, moovAt = 0, moovSize = 0;
    bool found = false;
    while (fileSize - at >= 8) {
        uint8_t header[16];
        if (!ReadAt(fd, at, header, 8))
            return std::nullopt;
        uint64_t length = Be32(header);
        uint64_t headerSize = 8;
        if (length == 1) {
            if (!ReadAt(fd, at + 8, header + 8, 8))
                return std::nullopt;
            length = Be64(header + 8);
            headerSize = 16;
        } else if (length == 0) {
            length = fileSize - at;
        }
        if (length < headerSize || length > fileSize - at)
            return std::nullopt;
        if (std::memcmp(header + 4, "moof", 4) == 0)
            return std::nullopt; // fragments add samples the movie box does not list
        if (std::memcmp(header + 4, "moov", 4) == 0) {
            // A second movie box makes the file unusable here, so the read stops.
            if (found)
                return std::nullopt;
            found = true;
            moovAt = at + headerSize;
            moovSize = length - headerSize;
        }
        at += length;
    }
    // The size limit is checked before any memory is allocated for the body.
    if (!found || moovSize > kLargestMovieBox)
        return std::nullopt;
    MovieBox movie;
    movie.bodyAt = moovAt;
    movie.body.resize(moovSize);
    if (!ReadAt(fd, moovAt, movie.body.data(), moovSize))
        return std::nullopt;
    return movie;
}

} // namespace media::iso
