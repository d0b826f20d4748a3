// Writes the output's sound stream, segment after segment: copied packets
// laid back to back, or decoded sound cut to the segment at the sample,
// resampled into the encoder's format, queued into whole encoder frames and
// encoded; a segment without sound, or a gap in it, becomes silence. The
// copy follows the shape of FFmpeg's doc/examples/remux.c, the encode that
// of transcode.c. One export, the calling thread.
#pragma once

#include "platform/media/export/EncoderSetup.h"
#include "platform/media/export/ExportOutput.h"
#include "platform/media/export/ExportPlan.h"
#include "platform/media/export/ExportProgress.h"
#include "platform/media/export/SilentPackets.h"
#include "platform/media/export/SoundPacketLength.h"

namespace media {

class SoundWriter {
public:
    SoundWriter(ExportOutput& output, ExportProgress& progress, const ExportPlan& plan);

    // Adds the output stream: the first source's parameters for a copy, the
    // encoder's for an encode (which is then opened here).
    ExportStatus AddStream(const ExportComponent& component, const ExportSettings& settings);
    // After the header: moves every encoded packet later by these samples.
    void SetShift(int64_t samples) { shift_ = samples; }
    const AVStream* Stream() const { return stream_; }
    const AVCodecContext* Encoder() const { return encoding_.encoder.get(); }

    // A segment whose source has no sound: silence for its length.
    ExportStatus Silence(const ExportSegment& segment);
    // A segment read from `input`: its packets then come to Packet() until
    // Done(), and End() closes the segment.
    ExportStatus Begin(const ExportSegment& segment, const AVStream& input);
    bool Done() const { return done_; }
    ExportStatus Packet(AVPacket* packet);
    ExportStatus End();
    // False when reading ended before the segment's last indexed packet.
    bool SawLastPacket() const;
    // Copied: where the sound written so far ends, seconds of output.
    double CopiedEnd() const { return rate_ > 0 ? double(copied_) / rate_ : 0; }

    // After the last segment: what the queue and the encoder still hold.
    ExportStatus Finish();

private:
    ExportStatus Take(AVPacket* packet);
    ExportStatus CopyPacket(AVPacket* packet, double time, double length);
    ExportStatus FillGap(int64_t target, int64_t half);
    bool DecodesToNothing(const AVPacket& packet) const;
    ExportStatus WriteCopied(AVPacket* packet, int64_t position, int64_t samples, int64_t advance);
    ExportStatus DecodePacket(const AVPacket* packet);
    ExportStatus FilterFrame(AVFrame* frame, double time);
    ExportStatus Resample(const uint8_t** inputs, int count);
    ExportStatus AddSilence(int64_t samples);
    ExportStatus EncodeQueued(bool final);
    int64_t SamplesIn(const ExportSegment& segment, double lead) const;

    ExportOutput& output_;
    ExportProgress& progress_;
    const ExportPlan& plan_;
    AVStream* stream_ = nullptr; // owned by the output
    int64_t shift_ = 0;          // encoder time base
    SoundEncoding encoding_;
    AudioFifoPtr queue_;         // resampled sound waiting for a whole encoder frame
    int64_t samplesSent_ = 0;    // sent to the encoder so far
    // Copied: samples per second, where the next packet lands (samples of
    // the output), the packets' lengths and the silence for gaps.
    int rate_ = 0;
    int64_t copied_ = 0;
    SoundPacketLength lengths_;
    SilentPackets silence_;
    bool silenceTried_ = false;
    bool silenceMade_ = false;
    bool written_ = false;          // a packet has gone to the output
    PacketPtr primer_ = MakePacket(); // the last packet before the first sound
    double primeFrom_ = 0;       // copied from an exact start: source time of the first packet taken
    double copiedTo_ = -1;       // copied: source time where this segment's last packet ends (-1: none yet)
    double continuesAt_ = -1;    // copied: source time where this segment's packet before runs out (-1: none yet)
    double shownTo_ = 0;         // copied: source time where the sound the source shows ends

    // The segment being written.
    const ExportSegment* segment_ = nullptr;
    double start_ = 0;  // source time the segment's sound starts at (its start, less the lead)
    double length_ = 0; // seconds of sound it writes
    bool done_ = true;
    CodecContextPtr decoder_;
    SwrContextPtr resampler_;
    int64_t needed_ = 0;  // output samples of the segment
    int64_t filled_ = 0;  // of which queued so far
    bool started_ = false;
    double soundEnd_ = 0; // source time where the last decoded sound ended
    bool sawLast_ = true;
    int64_t nominal_ = 0; // a whole packet of the segment's source, its time base
    // Copied from an exact start: the segment's first packet, held until
    // the one after it confirms its time (see Packet()).
    PacketPtr held_;
    bool firstRead_ = false;
};

} // namespace media
