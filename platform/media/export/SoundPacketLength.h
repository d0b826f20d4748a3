// How many samples a sound packet decodes to where it is written, for
// copied sound: a fixed frame size (AAC's 1,024, MP3's 1,152) or PCM's
// size from the packet alone; Vorbis, Opus and the like through
// libavcodec's parser of the codec, which follows the packets in the order
// they are written (a Vorbis packet's length depends on the one before it,
// and the first one decodes to nothing); else the container's duration.
// Containers on a coarse clock round durations: Matroska keeps the 21.33
// ms of 1,024 samples at 48 kHz as 21 ms, which laid end to end lose 1.6 %.
//
// One output stream, the calling thread; owns its parser.
#pragma once

#include "platform/media/codec/LibavPtr.h"

namespace media {

class SoundPacketLength {
public:
    // For the packets of a stream with these parameters.
    bool Open(const AVCodecParameters& parameters);
    // The packet's samples; `fallback` (samples) where nothing tells.
    int64_t Samples(const AVPacket& packet, int64_t fallback);

private:
    CodecParametersPtr parameters_;
    CodecContextPtr context_; // the parser reads the codec's headers from it
    ParserPtr parser_;
};

} // namespace media
