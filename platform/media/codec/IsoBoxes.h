// Reading the box tree of an ISO base media file (MP4, MOV, 3GP, M4A): the
// movie box with every table of the file, and the boxes inside a box.
//
// Plain data over bytes held in memory; no libav. Thread: any.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <vector>

namespace media::iso {

inline uint32_t Be32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
inline uint64_t Be64(const uint8_t* p) { return uint64_t(Be32(p)) << 32 | Be32(p + 4); }
void PutBe32(uint8_t* p, uint32_t value);
void PutBe64(uint8_t* p, uint64_t value);

struct Box {
    const uint8_t* type = nullptr; // four bytes; null for a box that is not there
    uint8_t* body = nullptr;
    uint64_t size = 0; // of the body
};

bool IsType(const Box& box, const char* name);

// The boxes directly inside [data, data + size), or nothing when one of
// them overruns it.
std::optional<std::vector<Box>> Children(uint8_t* data, uint64_t size);
const Box* Find(const std::vector<Box>& boxes, const char* name);
// The box reached from `box` through the named boxes, each inside the one
// before: an empty Box when one of them is missing, nothing when a box on
// the way overruns its parent.
std::optional<Box> Descend(Box box, std::initializer_list<const char*> names);

// The file's one movie box, read into memory: its body and where that
// starts in the file. Nothing when the file is not laid out as one plain
// movie box (none or two, fragments, boxes that overrun the file, a movie
// box too large to be worth holding).
struct MovieBox {
    uint64_t bodyAt = 0;
    std::vector<uint8_t> body;
};
std::optional<MovieBox> ReadMovieBox(int fd);

} // namespace media::iso
