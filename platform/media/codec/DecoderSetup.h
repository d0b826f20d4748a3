// Opening the decoder of a stream: the one way every reader of movies
// (pictures, the player, exports) gets one.
#pragma once

#include "platform/media/codec/LibavPtr.h"

namespace media {

// The decoder for the stream's codec, opened with its parameters and with
// `packetTimeBase` as the time base of the packets it will be sent. Video
// is decoded on `threads` threads, 0: one per core. Null when libavcodec
// has no decoder for the codec or refuses the parameters.
CodecContextPtr OpenDecoder(const AVCodecParameters& parameters, AVRational packetTimeBase, int threads = 0);

} // namespace media
