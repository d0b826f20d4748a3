// What the packet index does not hold about a key frame: whether decoding
// restarts there completely, so that pictures before it can be replaced by
// others (an H.264 IDR picture; a key frame that is only a recovery point
// keeps counting picture order from the pictures before it).
//
// The export's plan asks through this interface; tests answer from a table.
#pragma once

#include "platform/media/source/MediaIndex.h"

#include <map>
#include <memory>
#include <string>

namespace media {

class KeyFrameProbe {
public:
    virtual ~KeyFrameProbe() = default;
    // `packet`: a key frame's number in the source's video index (decode order).
    virtual bool StartsAfresh(const MediaIndex& source, int64_t packet) = 0;
};

// Reads the key frame's packet from the source file. Keeps each source
// open while it lives; one export, the calling thread.
class FileKeyFrameProbe : public KeyFrameProbe {
public:
    bool StartsAfresh(const MediaIndex& source, int64_t packet) override;

private:
    std::map<std::string, InputContextPtr> inputs_;
};

} // namespace media
