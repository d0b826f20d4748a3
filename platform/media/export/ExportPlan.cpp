#include "platform/media/export/ExportPlan.h"

#include "platform/media/codec/Rounding.h"

extern "C" {
#include <libavutil/channel_layout.h>
}

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>

namespace media {

namespace {

constexpr double kEps = 1e-6;
// How far after a segment's start its first frame may begin and still be
// taken for the picture's start (see PlaceSeam).
constexpr double kSeamSlack = 0.5;

bool SameBytes(const uint8_t* a, int aSize, const uint8_t* b, int bSize)
{
    return aSize == bSize && (aSize == 0 || std::memcmp(a, b, size_t(aSize)) == 0);
}

bool Listed(const std::vector<std::string>& list, const std::string& name)
{
    return std::find(list.begin(), list.end(), name) != list.end();
}

std::string Lower(std::string text)
{
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool SameVideo(const AVCodecParameters& a, const AVCodecParameters& b)
{
    return a.codec_id == b.codec_id && a.width == b.width && a.height == b.height && a.format == b.format &&
           a.profile == b.profile && a.sample_aspect_ratio.num * int64_t(b.sample_aspect_ratio.den) ==
                                         b.sample_aspect_ratio.num * int64_t(a.sample_aspect_ratio.den) &&
           SameBytes(a.extradata, a.extradata_size, b.extradata, b.extradata_size);
}

bool SameAudio(const AVCodecParameters& a, const AVCodecParameters& b)
{
    return a.codec_id == b.codec_id && a.sample_rate == b.sample_rate && a.format == b.format &&
           av_channel_layout_compare(&a.ch_layout, &b.ch_layout) == 0 && a.profile == b.profile &&
           SameBytes(a.extradata, a.extradata_size, b.extradata, b.extradata_size);
}

// The muxers of the MP4/QuickTime family: they keep an edit list and a
// display matrix per track.
bool IsoFamily(const std::string& muxer)
{
    static const char* const family[] = {"mov", "mp4", "ipod", "3gp", "3g2", "psp"};
    return std::any_of(std::begin(family), std::end(family), [&](const char* m) { return muxer == m; });
}

bool MuxerTakes(const AVOutputFormat* format, const std::vector<std::string>& allowed, AVCodecID id)
{
    if (Listed(allowed, avcodec_get_name(id)))
        return true;
    if (!Listed(allowed, "*"))
        return false;
    if (avformat_query_codec(format, id, FF_COMPLIANCE_NORMAL) == 1)
        return true;
    return id == format->video_codec || id == format->audio_codec;
}

// Whether the muxer takes a stream of these parameters as a copy. Some
// refuse codecs their tag lists name (QuickTime Movie holds VP9 and Opus
// only in its MPEG-4 flavour) and say so only when the header is set up:
// tried on a memory buffer, no file is touched.
bool MuxerAccepts(const AVOutputFormat* format, const std::string& movFlags, const AVCodecParameters& parameters,
                  AVRational timeBase)
{
    AVFormatContext* raw = nullptr;
    if (avformat_alloc_output_context2(&raw, format, nullptr, nullptr) < 0)
        return false;
    OutputContextPtr context(raw);
    AVStream* stream = avformat_new_stream(raw, nullptr);
    if (!stream || avcodec_parameters_copy(stream->codecpar, &parameters) < 0)
        return false;
    stream->codecpar->codec_tag = 0;
    stream->time_base = timeBase;
    // The buffer belongs to this function, not to the context's deleter
    // (which closes files): taken back before the context goes.
    AVIOContext* buffer = nullptr;
    if (avio_open_dyn_buf(&buffer) < 0)
        return false;
    raw->pb = buffer;
    DictionaryPtr options;
    if (!movFlags.empty())
        SetOption(options, "movflags", movFlags);
    AVDictionary* rawOptions = options.release();
    const bool accepted = avformat_init_output(raw, &rawOptions) >= 0;
    options.reset(rawOptions);
    raw->pb = nullptr;
    context.reset();
    uint8_t* bytes = nullptr;
    avio_close_dyn_buf(buffer, &bytes);
    av_free(bytes);
    return accepted;
}

// The video frames of one source, as the plan looks at them.
class SourceFrames {
public:
    explicit SourceFrames(const MediaIndex& index) : index_(index), packets_(index.video.packets) {}

    const IndexedPacket& Packet(int64_t n) const { return packets_[size_t(n)]; }

    // A key frame that decoding can start from with every later packet
    // decodable: none that follows it in decode order is shown before it.
    bool Clean(int64_t n) const
    {
        return Packet(n).key && index_.video.laterMinPts[size_t(n) + 1] > Packet(n).pts;
    }

    // The frames shown in [start, end) seconds.
    struct Shown {
        int64_t first = -1;   // packet number of the first shown, -1: none
        int64_t last = -1;    // the highest packet number among them
        int64_t count = 0;
        int64_t fromPts = 0;  // presentation time of the first
        int64_t toPts = 0;    // the first presentation time after the span
    };
    Shown FramesIn(double start, double end) const
    {
        const IndexedStream& video = index_.video;
        Shown shown;
        shown.toPts = INT64_MIN;
        // From the first frame shown at or after the start (those before
        // it are passed over), in presentation order.
        for (size_t i = index_.ShownFrom(video, start - kEps); i < video.byPts.size(); ++i) {
            const uint32_t n = video.byPts[i];
            const double t = index_.Seconds(video, packets_[n].pts);
            if (t >= end - kEps) {
                shown.toPts = packets_[n].pts;
                break;
            }
            if (shown.first < 0) {
                shown.first = n;
                shown.fromPts = packets_[n].pts;
            }
            shown.last = std::max<int64_t>(shown.last, n);
            ++shown.count;
        }
        if (shown.first >= 0 && shown.toPts == INT64_MIN) {
            const IndexedPacket& lastShown = packets_[video.byPts.back()];
            shown.toPts = lastShown.pts + lastShown.duration;
        }
        return shown;
    }

    // Whether packet n is a leading picture of key frame `key`: after it in
    // decode order, shown before it. A copied run leaves them out.
    bool Leading(int64_t key, int64_t n) const { return n > key && Packet(n).pts < Packet(key).pts; }

    bool IsShown(int64_t n, const Shown& shown) const
    {
        const IndexedPacket& p = Packet(n);
        return !p.discard && p.pts >= shown.fromPts && p.pts < shown.toPts;
    }

    // How far decode order runs ahead of presentation in the packets a
    // copied run [first, last] writes: the largest amount by which the k-th
    // smallest presentation time exceeds that of the k-th packet.
    int64_t DecodeDelay(int64_t first, int64_t last) const
    {
        std::vector<int64_t> written, sorted;
        for (int64_t n = first; n <= last; ++n)
            if (!Leading(first, n))
                written.push_back(Packet(n).pts);
        sorted = written;
        std::sort(sorted.begin(), sorted.end());
        int64_t delay = 0;
        for (size_t k = 0; k < written.size(); ++k)
            delay = std::max(delay, sorted[k] - written[k]);
        return delay;
    }

    const MediaIndex& Index() const { return index_; }

private:
    const MediaIndex& index_;
    const std::vector<IndexedPacket>& packets_;
};

class Planner {
public:
    Planner(const ExportComponent& component, const ExportSettings& settings,
            const std::vector<MovieSegment>& segments, KeyFrameProbe& probe, ExportPlan& plan)
        : component_(component), settings_(settings), probe_(probe), plan_(plan)
    {
        // Both ends of every segment on frame starts; a segment left empty
        // holds nothing.
        for (const MovieSegment& s : segments) {
            const FrameSpan span = SnapToFrames(*s.source, s.start, s.start + s.length);
            if (span.end - span.start > kEps)
                segments_.push_back(MovieSegment{s.source, span.start, span.end - span.start});
        }
    }

    ExportStatus Make()
    {
        if (segments_.empty())
            return ExportStatus::Failed(ExportError::kNothingToExport, ExportStep::Plan, "The movie is empty.");
        plan_.format = av_guess_format(component_.muxer.c_str(), nullptr, nullptr);
        if (!plan_.format)
            return ExportStatus::Failed(ExportError::kFormatRejected, ExportStep::Plan,
                                        "This build of libav has no " + component_.muxer + " writer.");
        plan_.editLists = WritesEditLists(component_);
        double offset = 0;
        for (const MovieSegment& s : segments_) {
            ExportSegment planned;
            planned.source = s.source.get();
            planned.start = s.start;
            planned.zero = s.start;
            planned.length = s.length;
            planned.offset = offset;
            plan_.segments.push_back(planned);
            offset += s.length;
            if (!plan_.firstVideo && s.source->video.Present())
                plan_.firstVideo = s.source.get();
            if (!plan_.firstAudio && s.source->audio.Present())
                plan_.firstAudio = s.source.get();
        }
        plan_.total = offset;
        const bool wantVideo = plan_.firstVideo && !component_.videoEncoder.empty();
        const bool wantAudio = plan_.firstAudio && !component_.audioEncoder.empty();
        if (!wantVideo && !wantAudio)
            return ExportStatus::Failed(ExportError::kNothingToExport, ExportStep::Plan,
                                        component_.videoEncoder.empty()   ? "This format holds only sound, and the movie has none."
                                        : component_.audioEncoder.empty() ? "This format holds only pictures, and the movie has none."
                                                                          : "The movie holds neither picture nor sound.");
        if (wantVideo)
            PlanVideo();
        if (wantAudio)
            PlanSound();
        return {};
    }

private:
    SourceFrames& Frames(const MediaIndex& index)
    {
        auto found = frames_.find(&index);
        if (found == frames_.end())
            found = frames_.emplace(&index, std::make_unique<SourceFrames>(index)).first;
        return *found->second;
    }

    // ---- picture ----------------------------------------------------------

    void PlanVideo()
    {
        plan_.video = StreamAction::Encode;
        if (CopyableShape()) {
            if (PlanEverySegment([&](size_t, ExportSegment& s) { return CopyCut(s); }))
                plan_.video = StreamAction::Copy;
            else if (SmartShape() && PlanEverySegment([&](size_t, ExportSegment& s) { return SmartCut(s); }) &&
                     CopiesAnything())
                plan_.video = StreamAction::Smart;
        }
        if (plan_.video == StreamAction::Encode) {
            for (ExportSegment& s : plan_.segments)
                if (s.source->video.Present())
                    EncodeCut(s);
        }
        for (ExportSegment& s : plan_.segments)
            if (s.source->video.Present())
                PlaceSeam(s);
        if (plan_.video != StreamAction::Encode) {
            // Decode times trail presentation times by the most any copied
            // run needs, in the output's (the first source's) time base.
            for (const ExportSegment& s : plan_.segments)
                for (const VideoRun& run : s.video.runs)
                    if (run.copied) {
                        const int64_t delay = Frames(*s.source).DecodeDelay(run.firstPacket, run.lastPacket);
                        plan_.decodeDelay = std::max(
                            plan_.decodeDelay, av_rescale_q_rnd(delay, s.source->video.timeBase,
                                                                plan_.firstVideo->video.timeBase, AV_ROUND_UP));
                    }
        }
    }

    // Where the segment's picture and sound meet the output: its first
    // frame lands on the seam when it starts a little after the segment
    // (a reorder delay, an encoder's priming, a tool's start offset: less
    // than kSeamSlack), the sound keeping its distance to it; a picture that
    // starts later keeps its place after the segment's start.
    void PlaceSeam(ExportSegment& s) const
    {
        const double first = s.source->Seconds(s.source->video, s.video.zeroPts);
        if (first > s.start && first - s.start < kSeamSlack)
            s.zero = first;
        else if (first > s.start)
            s.video.zeroPts = RoundToInt64((s.start + s.source->origin) / av_q2d(s.source->video.timeBase));
    }

    template <typename Cut>
    bool PlanEverySegment(Cut cut)
    {
        for (size_t i = 0; i < plan_.segments.size(); ++i) {
            ExportSegment& s = plan_.segments[i];
            s.video = VideoCut{};
            if (!cut(i, s))
                return false;
        }
        return true;
    }

    bool CopiesAnything() const
    {
        for (const ExportSegment& s : plan_.segments)
            for (const VideoRun& run : s.video.runs)
                if (run.copied)
                    return true;
        return false;
    }

    // Whether the sources' video can go into the format unchanged.
    bool CopyableShape() const
    {
        if (!settings_.videoPassThrough || component_.fixedDvFrame || component_.imageSequence)
            return false;
        const MediaIndex& firstVideo = *plan_.firstVideo;
        const AVCodecParameters& first = *firstVideo.video.parameters;
        if (!MuxerTakes(plan_.format, component_.videoCopy, first.codec_id) ||
            !MuxerAccepts(plan_.format, component_.movFlags, first, firstVideo.video.timeBase))
            return false;
        if (!component_.copyProfiles.empty()) {
            const char* profile = avcodec_profile_name(first.codec_id, first.profile);
            if (!profile || !Listed(component_.copyProfiles, Lower(profile)))
                return false;
        }
        if ((component_.maxWidth && first.width > component_.maxWidth) ||
            (component_.maxHeight && first.height > component_.maxHeight))
            return false;
        const double rate = av_q2d(firstVideo.frameRate);
        if (component_.maxFrameRate > 0 && rate > component_.maxFrameRate + 0.01)
            return false;
        if ((settings_.width && settings_.width != first.width) ||
            (settings_.height && settings_.height != first.height) ||
            (settings_.frameRate > 0 && std::abs(settings_.frameRate - rate) > 0.001))
            return false;
        // Copied pictures stand upright only by the display matrix the
        // output carries: one for every piece, in a format that keeps it.
        // Otherwise the encode turns the pixels upright.
        if (firstVideo.rotation != 0 && !IsoFamily(component_.muxer))
            return false;
        for (const ExportSegment& s : plan_.segments)
            if (!s.source->video.Present() || !SameVideo(*s.source->video.parameters, first) ||
                av_cmp_q(s.source->frameRate, firstVideo.frameRate) != 0 || s.source->rotation != firstVideo.rotation)
                return false;
        return true;
    }

    // Whether an encoder can make pictures that decode in the same stream
    // as the copied ones: H.264 kept as in MP4 (its parameter sets in the
    // codec's configuration, where the encoder's join them), progressive,
    // of a profile and pixel format libx264 writes.
    bool SmartShape() const
    {
        const AVCodecParameters& first = *plan_.firstVideo->video.parameters;
        if (first.codec_id != AV_CODEC_ID_H264 || first.extradata_size < 7 || first.extradata[0] != 1)
            return false;
        if (first.field_order != AV_FIELD_UNKNOWN && first.field_order != AV_FIELD_PROGRESSIVE)
            return false;
        const AVCodec* encoder = avcodec_find_encoder_by_name("libx264");
        if (!encoder || !encoder->pix_fmts)
            return false;
        bool format = false;
        for (const AVPixelFormat* f = encoder->pix_fmts; *f != AV_PIX_FMT_NONE; ++f)
            format |= *f == first.format;
        switch (first.profile & 0xff) {
        case 66: case 77: case 100: case 110: case 122: case 244: return format;
        default: return false;
        }
    }

    // Every packet from the key frame decoding starts at to the last shown
    // frame, copied, when each of them is shown in the segment. The key
    // frame's leading pictures (an open group's pictures that follow it in
    // decode order but are shown before it and need the group before) are
    // left out.
    bool CopyCut(ExportSegment& s)
    {
        const SourceFrames& frames = Frames(*s.source);
        const SourceFrames::Shown shown = frames.FramesIn(s.start, s.start + s.length);
        if (shown.first < 0)
            return false;
        const int64_t from = s.source->DecodeStartFor(shown.first);
        if (!frames.Packet(from).key)
            return false;
        int64_t count = 0;
        for (int64_t n = from; n <= shown.last; ++n) {
            if (frames.Leading(from, n))
                continue;
            if (!frames.IsShown(n, shown))
                return false;
            ++count;
        }
        if (count != shown.count)
            return false;
        s.video = VideoCut{from, shown.last, shown.fromPts, shown.toPts, {}};
        s.video.runs.push_back(VideoRun{true, from, shown.last, shown.fromPts, shown.toPts});
        return true;
    }

    // Re-encoded from the cut to the first key frame that restarts
    // decoding, copied from there, re-encoded again at the end where the
    // last shown frames need packets shown after the segment.
    bool SmartCut(ExportSegment& s)
    {
        const SourceFrames& frames = Frames(*s.source);
        const SourceFrames::Shown shown = frames.FramesIn(s.start, s.start + s.length);
        if (shown.first < 0)
            return false;
        const int64_t from = s.source->DecodeStartFor(shown.first);
        s.video = VideoCut{from, shown.last, shown.fromPts, shown.toPts, {}};

        int64_t key = -1;
        for (int64_t n = std::min(from, shown.first); n <= shown.last && key < 0; ++n)
            if (frames.IsShown(n, shown) && frames.Clean(n) && probe_.StartsAfresh(*s.source, n))
                key = n;
        if (key < 0) {
            s.video.runs.push_back(VideoRun{false, from, shown.last, shown.fromPts, shown.toPts});
            return true;
        }
        const int64_t keyPts = frames.Packet(key).pts;
        if (keyPts > shown.fromPts)
            s.video.runs.push_back(VideoRun{false, from, key - 1, shown.fromPts, keyPts});

        // The copied run: the longest stretch from the key frame whose
        // packets are all shown and all shown before the frames after it.
        std::vector<int64_t> laterShown(size_t(shown.last - key + 2), INT64_MAX);
        for (int64_t n = shown.last; n >= key; --n)
            laterShown[size_t(n - key)] = std::min(laterShown[size_t(n - key + 1)],
                                                  frames.IsShown(n, shown) ? frames.Packet(n).pts : INT64_MAX);
        int64_t copiedTo = key;
        int64_t highest = INT64_MIN;
        for (int64_t n = key; n <= shown.last && frames.IsShown(n, shown); ++n) {
            highest = std::max(highest, frames.Packet(n).pts);
            if (highest < laterShown[size_t(n - key + 1)])
                copiedTo = n;
        }
        const int64_t tailFrom = laterShown[size_t(copiedTo - key + 1)];
        s.video.runs.push_back(VideoRun{true, key, copiedTo, keyPts, std::min(tailFrom, shown.toPts)});
        if (copiedTo < shown.last) {
            // Decoded from the last key frame before the tail's frames.
            int64_t tailKey = copiedTo;
            while (tailKey > key && !frames.Packet(tailKey).key)
                --tailKey;
            s.video.runs.push_back(VideoRun{false, tailKey, shown.last, tailFrom, shown.toPts});
        }
        return true;
    }

    // Encoded: from the key frame before the first frame up to the last
    // packet that a frame before the end needs.
    void EncodeCut(ExportSegment& s)
    {
        const SourceFrames& frames = Frames(*s.source);
        SourceFrames::Shown shown = frames.FramesIn(s.start, s.start + s.length);
        if (shown.first < 0) {
            // No frame starts inside: the one shown at the start stays.
            shown.first = shown.last = s.source->VideoFrameAt(s.start);
            shown.fromPts = frames.Packet(shown.first).pts;
        }
        s.video = VideoCut{s.source->DecodeStartFor(shown.first), shown.last, shown.fromPts, shown.toPts, {}};
    }

    // ---- sound --------------------------------------------------------------

    void PlanSound()
    {
        plan_.audio = CanCopyAudio() ? StreamAction::Copy : StreamAction::Encode;
        bool trimmed = false;
        for (size_t i = 0; i < plan_.segments.size(); ++i) {
            ExportSegment& s = plan_.segments[i];
            if (!s.source->audio.Present())
                continue;
            if (i == 0 && component_.muxer == "avi" && plan_.firstVideo && plan_.video != StreamAction::Encode)
                s.sound.lead = std::min(s.zero, plan_.decodeDelay * av_q2d(plan_.firstVideo->video.timeBase));
            SoundCutOf(s);
            s.sound.trimPackets = plan_.audio == StreamAction::Copy && SampleBytes(*s.source->audio.parameters) > 0;
            if (plan_.audio == StreamAction::Copy && plan_.editLists && !s.sound.trimPackets) {
                s.sound.exactStart = i == 0;
                s.sound.exactEnd = i + 1 == plan_.segments.size();
                trimmed |= (s.sound.exactStart && TrimsStart(s)) || (s.sound.exactEnd && TrimsEnd(s));
            }
        }
        if (trimmed)
            plan_.audio = StreamAction::CopyEdit;
    }

    static void SoundCutOf(ExportSegment& s)
    {
        const MediaIndex& index = *s.source;
        const IndexedStream& audio = index.audio;
        const double end = s.zero + s.length;
        SoundCut& cut = s.sound;
        const double packet = audio.packets.front().duration * av_q2d(audio.timeBase);
        // From two packets before the start; from the first one where that
        // is the source's start (sound hidden before it may fill a seam).
        cut.feedFrom = s.zero - cut.lead - 2 * packet;
        if (cut.feedFrom <= 0)
            cut.feedFrom = -std::numeric_limits<double>::infinity();
        cut.feedTo = end + 2 * packet;
        // The last packet shown before the end.
        if (const size_t past = index.ShownFrom(audio, end - kEps); past > 0)
            cut.lastPts = audio.packets[audio.byPts[past - 1]].pts;
    }

    // Whether the cut needs the edit list at the start: the start falls
    // inside a packet, or the packet before it, which primes the decoder,
    // is sound the source shows (a source's own priming is hidden by its
    // own edit list already).
    static bool TrimsStart(const ExportSegment& s)
    {
        const MediaIndex& index = *s.source;
        const auto& packets = index.audio.packets;
        // The first packet (decode order) that ends after the start.
        const size_t n = index.FirstEndingAfter(index.audio, s.zero + kEps);
        if (n == packets.size())
            return false;
        return index.Seconds(index.audio, packets[n].pts) < s.zero - kEps || (n > 0 && !packets[n - 1].discard);
    }

    // Whether the cut needs the edit list at the end: the end falls inside
    // a packet, short of the source's own end.
    static bool TrimsEnd(const ExportSegment& s)
    {
        const MediaIndex& index = *s.source;
        const double end = s.zero + s.length;
        if (end >= index.duration - kEps)
            return false;
        // Of the packets shown that start before the end, the one that
        // ends last.
        const size_t before = index.ShownFrom(index.audio, end - kEps);
        return before > 0 && index.audio.shownEndsUpTo[before - 1] > end + kEps;
    }

    bool CanCopyAudio() const
    {
        if (!settings_.audioPassThrough)
            return false;
        const AVCodecParameters& first = *plan_.firstAudio->audio.parameters;
        if (!MuxerTakes(plan_.format, component_.audioCopy, first.codec_id) ||
            !MuxerAccepts(plan_.format, component_.movFlags, first, plan_.firstAudio->audio.timeBase))
            return false;
        const int rate = settings_.sampleRate ? settings_.sampleRate : component_.audioSampleRate;
        const int channels = settings_.channels ? settings_.channels : component_.audioChannels;
        if ((rate && rate != first.sample_rate) || (channels && channels != first.ch_layout.nb_channels))
            return false;
        if (component_.audioBitRate)
            return false;
        for (const ExportSegment& s : plan_.segments)
            if (!s.source->audio.Present() || !SameAudio(*s.source->audio.parameters, first))
                return false;
        return true;
    }

    const ExportComponent& component_;
    const ExportSettings& settings_;
    KeyFrameProbe& probe_;
    ExportPlan& plan_;
    std::vector<MovieSegment> segments_;
    std::map<const MediaIndex*, std::unique_ptr<SourceFrames>> frames_;
};

} // namespace

ExportStatus ExportPlan::Make(const ExportComponent& component, const ExportSettings& settings,
                              const std::vector<MovieSegment>& segments, KeyFrameProbe& probe, ExportPlan& plan)
{
    plan = ExportPlan{};
    return Planner(component, settings, segments, probe, plan).Make();
}

bool WritesEditLists(const ExportComponent& component)
{
    return IsoFamily(component.muxer) && component.movFlags.find("frag") == std::string::npos;
}

int SampleBytes(const AVCodecParameters& parameters)
{
    const int bits = av_get_exact_bits_per_sample(parameters.codec_id);
    const AVCodecDescriptor* descriptor = avcodec_descriptor_get(parameters.codec_id);
    if (bits <= 0 || bits % 8 != 0 || !descriptor || std::strncmp(descriptor->name, "pcm_", 4) != 0)
        return 0;
    return bits / 8 * parameters.ch_layout.nb_channels;
}

const char* StreamActionName(StreamAction action)
{
    switch (action) {
    case StreamAction::Copy: return "copy";
    case StreamAction::CopyEdit: return "copy+edit";
    case StreamAction::Smart: return "smart";
    case StreamAction::Encode: return "encode";
    case StreamAction::None: break;
    }
    return "none";
}

} // namespace media
