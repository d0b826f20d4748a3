// The encoders of an export: which encoder, and with which size, rate,
// pixel or sample format and quality, from the component's rules, the
// user's settings and the first segment's media.
#pragma once

#include "platform/media/codec/ExportComponent.h"
#include "platform/media/codec/ExportSettings.h"
#include "platform/media/codec/LibavPtr.h"
#include "platform/media/export/ExportError.h"
#include "platform/media/source/MediaIndex.h"

namespace media {

struct VideoEncoding {
    CodecContextPtr encoder;
    AVRational frameRate{25, 1}; // frames per second of the output
};

struct SoundEncoding {
    CodecContextPtr encoder;
    int frameSize = 1024; // samples per frame sent to the encoder
};

// Opens the picture encoder of the component for the output `format`.
ExportStatus OpenVideoEncoder(const ExportComponent& component, const ExportSettings& settings,
                              const MediaIndex& firstVideo, const AVOutputFormat& format, VideoEncoding& encoding);

// Opens libx264 to make pictures that decode within the source's H.264
// stream: its size, pixel format, aspect, colours, profile and level,
// without B-frames (so its pictures decode in the order they are shown),
// with its parameter sets numbered `setId` (kept out of the packets, in
// its extradata, for the output's configuration) and its time base
// `timeBase`. Each picture's packet comes out as soon as the picture goes
// in; a picture sent as AV_PICTURE_TYPE_I becomes an IDR picture.
ExportStatus OpenMatchedH264Encoder(const AVCodecParameters& source, AVRational frameRate, AVRational timeBase,
                                    int setId, const ExportSettings& settings, CodecContextPtr& encoder);

// Opens the sound encoder of the component for the output `format`.
ExportStatus OpenSoundEncoder(const ExportComponent& component, const ExportSettings& settings,
                              const MediaIndex& firstAudio, const AVOutputFormat& format, SoundEncoding& encoding);

// A frame of `samples` samples in the sound encoder's format, its buffers
// owned by the frame (not cleared); null when memory runs out.
FramePtr EncoderFrame(const AVCodecContext& encoder, int samples);

} // namespace media
