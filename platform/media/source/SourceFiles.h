// Source files kept open from one segment of an export to the next and,
// while the exporter is asked to, from one export to the next. Opening a
// movie file reads and parses its whole header again: the sample tables of
// a five-minute MP4 are a quarter of a megabyte, and a split into thirty
// pieces spent as long on opening its source as on copying it.
//
// A file is known by its path, size and modification time, so a file that
// changed is opened afresh. The last few files read stay open; the others
// are closed. One thread; owns the open contexts.
#pragma once

#include "platform/media/codec/LibavPtr.h"
#include "platform/media/source/MediaIndex.h"

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace media {

class SourceFiles {
public:
    // An open file: its context, standing where its last reader left it,
    // and the packets that reader (and those before it) read last, in the
    // order read, up to that place.
    struct Open {
        InputContextPtr input;
        std::deque<PacketPtr> readBack;
    };
    // The open file of the index's file, taken out of the set; its input
    // is null when none is open.
    Open Take(const MediaIndex& index);
    // Puts an open file of the index's file back for the next reader.
    void Keep(const MediaIndex& index, Open open);
    void CloseAll() { open_.clear(); }

private:
    static constexpr size_t kMostOpen = 4;
    struct OpenFile {
        std::string path;
        int64_t size = 0;
        int64_t time = 0;
        Open open;
    };
    std::vector<OpenFile> open_; // the least recently kept first
};

} // namespace media
