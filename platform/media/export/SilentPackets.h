// Packets of silence for a copied sound stream, so that a join can fill a
// gap between the sound of two pieces without re-encoding the rest: made by
// the codec's own encoder at the stream's rate, channels and profile, and
// only where they decode within the stream (the encoder's configuration is
// the stream's, byte for byte). PCM gets silence of any length, the others
// whole frames.
//
// One output stream, the calling thread; owns its encoder.
#pragma once

#include "platform/media/codec/LibavPtr.h"

namespace media {

class SilentPackets {
public:
    // False when no encoder makes packets that fit the stream.
    bool Open(const AVCodecParameters& stream);
    // Samples in each packet Make() gives; 0 when any count goes (PCM).
    int FrameSize() const { return frameSize_; }
    // A packet of silence: `samples` long for PCM, else one frame. Null when
    // it cannot be made.
    PacketPtr Make(int samples);

private:
    PacketPtr Encode(int samples);

    CodecContextPtr encoder_;
    int frameSize_ = 0;
    PacketPtr frame_; // the frame of silence, made once
};

} // namespace media
