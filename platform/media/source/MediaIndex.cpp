#include "platform/media/source/MediaIndex.h"

#include "platform/media/codec/CompositionOffsets.h"
#include "platform/media/codec/FileIo.h"
#include "platform/media/codec/Rounding.h"

extern "C" {
#include <libavutil/display.h>
#include <libavutil/intreadwrite.h>
#include <libavutil/mathematics.h>
}

#include <algorithm>
#include <atomic>
#include <array>
#include <cmath>
#include <cstring>
#include <optional>
#include <sys/stat.h>

namespace media {

namespace {

// Demuxers that accept files which are not movies (text files shown as
// ANSI art, subtitle-only formats are filtered by the stream test).
bool RejectedDemuxer(const char* name)
{
    const std::string n = name ? name : "";
    return n == "tty" || n == "ffmetadata" || n == "lavfi";
}

// The ISO/QuickTime demuxer ("mov,mp4,m4a,3gp,3g2,mj2"): its files list
// every sample in tables and may end a stream by an edit list.
bool IsoDemuxer(const std::string& formatName) { return formatName.rfind("mov,", 0) == 0; }

int BestStream(AVFormatContext* context, AVMediaType type)
{
    const int found = av_find_best_stream(context, type, -1, -1, nullptr, 0);
    if (found < 0)
        return -1;
    AVStream* stream = context->streams[found];
    if (stream->disposition & AV_DISPOSITION_ATTACHED_PIC)
        return -1;
    if (!avcodec_find_decoder(stream->codecpar->codec_id))
        return -1;
    if (type == AVMEDIA_TYPE_VIDEO && (stream->codecpar->width <= 0 || stream->codecpar->height <= 0))
        return -1;
    if (type == AVMEDIA_TYPE_AUDIO && (stream->codecpar->sample_rate <= 0 || stream->codecpar->ch_layout.nb_channels <= 0))
        return -1;
    return found;
}

// The packets a stream is expected to hold, from its header: the demuxer's
// own index where it lists every sample, else the duration at the stream's
// rate. Room is made for them at once, and no more; for a header that
// states some absurd length, no more than some 11 hours of video (the
// packets still read beyond make more room as they come).
size_t ExpectedPackets(const AVFormatContext& context, const AVStream& stream)
{
    constexpr double kMost = 1 << 20;
    if (IsoDemuxer(context.iformat->name))
        return size_t(std::max(0, avformat_index_get_entries_count(&stream)));
    double seconds = 0;
    if (stream.duration > 0)
        seconds = double(stream.duration) * av_q2d(stream.time_base);
    else if (context.duration > 0)
        seconds = double(context.duration) / AV_TIME_BASE;
    const AVCodecParameters& par = *stream.codecpar;
    double perSecond = 0;
    if (par.codec_type == AVMEDIA_TYPE_VIDEO)
        perSecond = av_q2d(stream.avg_frame_rate.num > 0 ? stream.avg_frame_rate : stream.r_frame_rate);
    else if (par.sample_rate > 0)
        perSecond = double(par.sample_rate) / (par.frame_size > 0 ? par.frame_size : 1024);
    return size_t(std::clamp(seconds * perSecond, 0.0, kMost));
}

void Prepare(IndexedStream& indexed, AVFormatContext* context, int stream)
{
    indexed.stream = stream;
    if (stream < 0)
        return;
    indexed.timeBase = context->streams[stream]->time_base;
    indexed.parameters.reset(avcodec_parameters_alloc());
    avcodec_parameters_copy(indexed.parameters.get(), context->streams[stream]->codecpar);
}

// A day: no gap between two packets of a stream, and no packet duration,
// is believed to be longer. Longer ones come from damaged time fields.
constexpr int64_t kUnbelievableSeconds = 24 * 60 * 60;

// What one stream's packets are measured by while the index is built.
struct StreamRules {
    int64_t fallbackDuration = 1; // stream time base: of a packet the file gives none for
    int64_t unbelievable = 0;     // stream time base: kUnbelievableSeconds
};

int64_t UnbelievableTicks(AVRational timeBase)
{
    return std::max<int64_t>(1, av_rescale_q(kUnbelievableSeconds, AVRational{1, 1}, timeBase));
}

// Whether two times of a stream are a day or more apart; |a - b| in
// unsigned arithmetic, where it cannot overflow.
bool Far(int64_t a, int64_t b, int64_t unbelievable)
{
    const uint64_t distance = a > b ? uint64_t(a) - uint64_t(b) : uint64_t(b) - uint64_t(a);
    return distance >= uint64_t(unbelievable);
}

StreamRules RulesFor(const AVStream& stream, AVRational frameRate)
{
    StreamRules rules;
    const AVRational tb = stream.time_base;
    const AVCodecParameters& par = *stream.codecpar;
    if (par.codec_type == AVMEDIA_TYPE_VIDEO)
        rules.fallbackDuration = av_rescale_q(1, av_inv_q(frameRate), tb);
    else if (par.sample_rate > 0)
        rules.fallbackDuration = av_rescale_q(par.frame_size > 0 ? par.frame_size : 1024, AVRational{1, par.sample_rate}, tb);
    rules.fallbackDuration = std::max<int64_t>(1, rules.fallbackDuration);
    rules.unbelievable = UnbelievableTicks(tb);
    return rules;
}

bool Believed(int64_t duration, const StreamRules& rules) { return duration > 0 && duration < rules.unbelievable; }

// Orders the packets by presentation time and fills in the durations the
// file leaves out (or gives unbelievably long) from the distance to the
// next frame.
void Finish(IndexedStream& indexed, const StreamRules& rules)
{
    auto& packets = indexed.packets;
    indexed.byPts.clear();
    for (uint32_t i = 0; i < packets.size(); ++i)
        if (!packets[i].discard)
            indexed.byPts.push_back(i);
    std::stable_sort(indexed.byPts.begin(), indexed.byPts.end(),
                     [&](uint32_t a, uint32_t b) { return packets[a].pts < packets[b].pts; });
    for (size_t i = 0; i < indexed.byPts.size(); ++i) {
        IndexedPacket& p = packets[indexed.byPts[i]];
        if (Believed(p.duration, rules))
            continue;
        p.duration = 0;
        if (i + 1 < indexed.byPts.size())
            p.duration = packets[indexed.byPts[i + 1]].pts - p.pts;
        if (!Believed(p.duration, rules))
            p.duration = rules.fallbackDuration;
    }
    // A packet that is not shown lasts as long as one is expected to,
    // whatever the file says: reading and the tables agree on it.
    for (IndexedPacket& p : packets)
        if (p.discard)
            p.duration = rules.fallbackDuration;
}

// Decode times where the file's cannot serve, which a copy needs whole:
// increasing in decode order and never after the presentation time. The
// n-th packet in decode order gets the n-th presentation time (packets not
// shown included), moved back by the least that keeps every packet's decode
// time at or before its presentation time (the pictures' reorder delay).
void MakeDecodeTimes(IndexedStream& indexed)
{
    auto& packets = indexed.packets;
    bool usable = true;
    for (size_t i = 0; i < packets.size() && usable; ++i)
        usable = packets[i].dts <= packets[i].pts && (i == 0 || packets[i].dts > packets[i - 1].dts);
    if (usable)
        return;
    std::vector<int64_t> sorted(packets.size());
    for (size_t i = 0; i < packets.size(); ++i)
        sorted[i] = packets[i].pts;
    std::sort(sorted.begin(), sorted.end());
    int64_t delay = 0;
    for (size_t i = 0; i < packets.size(); ++i)
        delay = std::max(delay, sorted[i] - packets[i].pts);
    for (size_t i = 0; i < packets.size(); ++i)
        packets[i].dts = sorted[i] - delay;
}

// Leaves out the runs of packets whose times the stream contradicts. The
// packets in decode order fall into runs wherever the decode time leaps a
// day or more (either way); the longest run stands, and the runs before
// and after it stay where they continue its line within a day. A packet
// shown a day or more away from its decode time is left out as well.
// Returns whether anything was left out.
bool DropContradictedRuns(IndexedStream& indexed, const StreamRules& rules)
{
    auto& packets = indexed.packets;
    const size_t before = packets.size();
    auto far = [&](int64_t a, int64_t b) { return Far(a, b, rules.unbelievable); };
    std::erase_if(packets, [&](const IndexedPacket& p) { return far(p.pts, p.dts); });

    struct Run {
        size_t begin, end; // packet numbers, decode order
    };
    std::vector<Run> runs;
    for (size_t i = 0; i < packets.size(); ++i)
        if (i == 0 || far(packets[i].dts, packets[i - 1].dts))
            runs.push_back({i, i + 1});
        else
            runs.back().end = i + 1;
    if (runs.size() > 1) {
        const size_t anchor = size_t(std::max_element(runs.begin(), runs.end(), [](const Run& a, const Run& b) {
                                         return a.end - a.begin < b.end - b.begin;
                                     }) - runs.begin());
        std::vector<bool> keep(runs.size(), false);
        keep[anchor] = true;
        size_t last = anchor;
        for (size_t r = anchor + 1; r < runs.size(); ++r)
            if (!far(packets[runs[r].begin].dts, packets[runs[last].end - 1].dts))
                keep[last = r] = true;
        size_t first = anchor;
        for (size_t r = anchor; r-- > 0;)
            if (!far(packets[runs[first].begin].dts, packets[runs[r].end - 1].dts))
                keep[first = r] = true;
        std::vector<IndexedPacket> kept;
        kept.reserve(packets.size());
        for (size_t r = 0; r < runs.size(); ++r)
            if (keep[r])
                kept.insert(kept.end(), packets.begin() + std::ptrdiff_t(runs[r].begin),
                            packets.begin() + std::ptrdiff_t(runs[r].end));
        packets = std::move(kept);
    }
    return packets.size() != before;
}

// Stream time base units of sound that the decoder trims off the end of a
// packet (Opus and Vorbis in WebM mark the padding of their last packet).
int64_t TrimmedAtEnd(const AVPacket& packet, const AVStream& stream)
{
    size_t size = 0;
    const uint8_t* skip = av_packet_get_side_data(&packet, AV_PKT_DATA_SKIP_SAMPLES, &size);
    const int rate = stream.codecpar->sample_rate;
    if (!skip || size < 10 || rate <= 0)
        return 0;
    return av_rescale_q(AV_RL32(skip + 4), AVRational{1, rate}, stream.time_base);
}

// Opens the file and reads its stream information; null when libavformat
// cannot, or when the demuxer is one that takes any file.
InputContextPtr OpenInput(const std::string& path)
{
    InputContextPtr context = OpenMovieFile(path, kLongReadBlock);
    if (!context || RejectedDemuxer(context->iformat->name))
        return nullptr;
    if (avformat_find_stream_info(context.get(), nullptr) < 0)
        return nullptr;
    return context;
}

// Only the indexed streams are read.
void DiscardOtherStreams(AVFormatContext* context, const MediaIndex& index)
{
    for (unsigned i = 0; i < context->nb_streams; ++i)
        if (int(i) != index.video.stream && int(i) != index.audio.stream)
            context->streams[i]->discard = AVDISCARD_ALL;
}

// Reads every packet of the indexed streams from where the context stands;
// false when `stop` was set meanwhile.
bool ReadEveryPacket(AVFormatContext* context, MediaIndex& index, const std::atomic<bool>* stop)
{
    for (IndexedStream* s : {&index.video, &index.audio})
        if (s->Present())
            s->packets.reserve(ExpectedPackets(*context, *context->streams[s->stream]));
    PacketPtr packet = MakePacket();
    int64_t lastVideo = AV_NOPTS_VALUE, lastAudio = AV_NOPTS_VALUE;
    while (av_read_frame(context, packet.get()) >= 0) {
        if (stop && stop->load(std::memory_order_relaxed))
            return false;
        IndexedStream* target = nullptr;
        int64_t* last = nullptr;
        if (packet->stream_index == index.video.stream) {
            target = &index.video;
            last = &lastVideo;
        } else if (packet->stream_index == index.audio.stream) {
            target = &index.audio;
            last = &lastAudio;
        }
        if (target && !IsCutOff(*packet, index.fileSize)) {
            IndexedPacket entry;
            entry.dts = packet->dts;
            entry.pts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
            if (entry.pts == AV_NOPTS_VALUE)
                entry.pts = *last == AV_NOPTS_VALUE ? 0 : *last + 1;
            if (entry.dts == AV_NOPTS_VALUE)
                entry.dts = entry.pts;
            entry.duration = packet->duration;
            if (const int64_t trimmed = TrimmedAtEnd(*packet, *context->streams[packet->stream_index]);
                trimmed > 0 && entry.duration > 0)
                entry.duration = std::max<int64_t>(1, entry.duration - trimmed);
            entry.size = packet->size;
            entry.key = (packet->flags & AV_PKT_FLAG_KEY) != 0;
            entry.discard = (packet->flags & AV_PKT_FLAG_DISCARD) != 0;
            *last = entry.pts;
            target->packets.push_back(entry);
        }
        av_packet_unref(packet.get());
    }
    return true;
}

// The ISO/QuickTime demuxer lists every sample of the file in its stream
// index when it reads the header: position, decode time, size and flags.
// With the composition offsets read from the same tables, that is every
// packet it would hand out, without reading the media data. The demuxer
// adds a constant of its own to the offsets; it is learnt from the first
// packet read.
struct TableSample {
    IndexedPacket packet; // duration 0 where the demuxer leaves it to libavformat
    int64_t pos = 0;
    bool discard = false;
    int64_t filled = 0;   // the duration Finish gives it when it has none
};

struct TableStream {
    IndexedStream* target = nullptr;
    AVStream* stream = nullptr;
    StreamRules rules;
    std::vector<TableSample> samples; // decode order
    bool reordered = false;           // presentation order differs from decode order
    std::optional<int64_t> shift;     // the demuxer's constant, once learnt

    // The index's duration of a sample when its packet as read has
    // `duration`: reading and the tables must end up with the same one.
    int64_t Listed(const TableSample& sample, int64_t duration) const
    {
        return Believed(duration, rules) ? duration : sample.filled;
    }

    // The sample a packet read after a seek stands for.
    const TableSample* Find(const AVPacket& packet) const
    {
        auto it = std::lower_bound(samples.begin(), samples.end(), packet.dts,
                                   [](const TableSample& s, int64_t dts) { return s.packet.dts < dts; });
        for (; it != samples.end() && it->packet.dts == packet.dts; ++it)
            if (it->pos == packet.pos)
                return &*it;
        return nullptr;
    }

    // Whether the packet is what the sample table says it is.
    bool Matches(const TableSample& sample, const AVPacket& packet)
    {
        if (packet.pos != sample.pos || packet.dts != sample.packet.dts || packet.size != sample.packet.size
            || packet.pts == AV_NOPTS_VALUE || ((packet.flags & AV_PKT_FLAG_KEY) != 0) != sample.packet.key
            || ((packet.flags & AV_PKT_FLAG_DISCARD) != 0) != sample.discard)
            return false;
        // The durations the index gives the packet either way; libavformat
        // guesses those the demuxer leaves out, and a sound packet's trimmed
        // end is only known from the packet.
        if (!sample.discard && (Listed(sample, packet.duration) != Listed(sample, sample.packet.duration)
                                || TrimmedAtEnd(packet, *stream) > 0))
            return false;
        if (!reordered)
            return packet.pts == sample.packet.pts;
        if (!shift)
            shift = packet.pts - sample.packet.pts;
        return packet.pts == sample.packet.pts + *shift;
    }
};

bool SamplesFromTable(TableStream& s, const TrackOffsets& track, int64_t fileSize)
{
    AVStream* st = s.stream;
    const int count = avformat_index_get_entries_count(st);
    s.reordered = !track.runs.empty();
    if (count <= 0 || (s.reordered && track.samples != uint64_t(count)))
        return false;
    s.samples.resize(size_t(count));
    auto run = track.runs.begin();
    uint32_t inRun = 0;
    for (int i = 0; i < count; ++i) {
        const AVIndexEntry* e = avformat_index_get_entry(st, i);
        // A sample beyond the end of the file: the file was cut short, and
        // reading tells how much of it is there.
        if (!e || e->pos < 0 || e->size <= 0 || e->pos > fileSize - e->size)
            return false;
        if (i > 0 && e->timestamp < s.samples[size_t(i) - 1].packet.dts)
            return false;
        TableSample& sample = s.samples[size_t(i)];
        sample.pos = e->pos;
        sample.discard = (e->flags & AVINDEX_DISCARD_FRAME) != 0;
        sample.packet.dts = e->timestamp;
        sample.packet.pts = e->timestamp;
        if (s.reordered) {
            sample.packet.pts += run->offset;
            if (++inRun == run->count) {
                ++run;
                inRun = 0;
            }
        }
        sample.packet.size = e->size;
        sample.packet.key = (e->flags & AVINDEX_KEYFRAME) != 0;
        if (!s.reordered) {
            // Without offsets the demuxer times a sample up to the next one.
            const AVIndexEntry* next = i + 1 < count ? avformat_index_get_entry(st, i + 1) : nullptr;
            const int64_t nextDts = next ? next->timestamp : st->duration;
            if (nextDts >= e->timestamp)
                sample.packet.duration = nextDts - e->timestamp;
        }
    }
    return true;
}

// Reads the packets at both ends of the file and checks each against its
// sample: the first ones as they come, then the last ones up to the end of
// every stream, after a seek where that skips much of the file.
bool CheckAgainstPackets(AVFormatContext* context, std::vector<TableStream>& streams)
{
    constexpr size_t kChecked = 128;
    PacketPtr packet = MakePacket();
    auto streamOf = [&](const AVPacket& p) -> TableStream* {
        for (TableStream& s : streams)
            if (s.stream->index == p.stream_index)
                return &s;
        return nullptr;
    };

    // The head, and the whole file where it is short: the packets in the
    // order the demuxer hands them out.
    TableStream& lead = streams.front();
    const size_t tailFrom = lead.samples.size() > 3 * kChecked ? lead.samples.size() - kChecked : 0;
    std::vector<size_t> read(streams.size(), 0);
    auto headDone = [&] {
        if (tailFrom == 0)
            return false; // short: read on to the end
        for (size_t i = 0; i < streams.size(); ++i)
            if (read[i] < std::min(kChecked, streams[i].samples.size()))
                return false;
        return true;
    };
    int result = 0;
    while (!headDone()) {
        if ((result = av_read_frame(context, packet.get())) < 0)
            break;
        if (TableStream* s = streamOf(*packet)) {
            size_t& n = read[size_t(s - streams.data())];
            if (n >= s->samples.size() || !s->Matches(s->samples[n], *packet))
                return false;
            ++n;
        }
        av_packet_unref(packet.get());
    }
    if (tailFrom == 0) {
        for (size_t i = 0; i < streams.size(); ++i)
            if (read[i] != streams[i].samples.size())
                return false;
        return result == AVERROR_EOF;
    }
    if (result < 0)
        return false; // the end came before the samples did

    // The tail: from a key frame before the lead stream's last samples.
    if (av_seek_frame(context, lead.stream->index, lead.samples[tailFrom].packet.dts, AVSEEK_FLAG_BACKWARD) < 0)
        return false;
    std::vector<bool> sawLast(streams.size(), false);
    while ((result = av_read_frame(context, packet.get())) >= 0) {
        if (TableStream* s = streamOf(*packet)) {
            const TableSample* sample = s->Find(*packet);
            if (!sample || !s->Matches(*sample, *packet))
                return false;
            if (sample == &s->samples.back())
                sawLast[size_t(s - streams.data())] = true;
        }
        av_packet_unref(packet.get());
    }
    if (result != AVERROR_EOF)
        return false;
    return std::all_of(sawLast.begin(), sawLast.end(), [](bool b) { return b; });
}

enum class TableResult {
    Indexed,    // the index holds every packet
    Unsuitable, // nothing was read: the file has no such tables
    Refused,    // packets were read and disagreed with the tables
};

// The index from the demuxer's sample tables where they give exactly what
// reading gives. Leaves the index untouched unless it answers Indexed.
TableResult ReadFromSampleTables(AVFormatContext* context, MediaIndex& index, const StreamRules& videoRules,
                                 const StreamRules& audioRules)
{
    if (!IsoDemuxer(context->iformat->name))
        return TableResult::Unsuitable;
    const auto tracks = ReadCompositionOffsets(index.path);
    if (!tracks)
        return TableResult::Unsuitable;
    std::vector<TableStream> streams;
    for (IndexedStream* indexed : {&index.video, &index.audio}) {
        if (!indexed->Present())
            continue;
        TableStream s;
        s.target = indexed;
        s.stream = context->streams[indexed->stream];
        s.rules = indexed == &index.video ? videoRules : audioRules;
        auto track = std::find_if(tracks->begin(), tracks->end(),
                                  [&](const TrackOffsets& t) { return int64_t(t.trackId) == int64_t(s.stream->id); });
        if (track == tracks->end() || !SamplesFromTable(s, *track, index.fileSize))
            return TableResult::Unsuitable;
        streams.push_back(std::move(s));
    }
    // The durations Finish will fill in, from the samples the index keeps;
    // times that cannot be believed are for reading to sort out.
    for (TableStream& s : streams) {
        IndexedStream kept;
        std::vector<TableSample*> listed;
        for (TableSample& sample : s.samples)
            if (!sample.discard) {
                kept.packets.push_back(sample.packet);
                kept.packets.back().duration = 0;
                listed.push_back(&sample);
            }
        if (DropContradictedRuns(kept, s.rules))
            return TableResult::Unsuitable;
        Finish(kept, s.rules);
        for (size_t i = 0; i < listed.size(); ++i)
            listed[i]->filled = kept.packets[i].duration;
    }
    if (!CheckAgainstPackets(context, streams))
        return TableResult::Refused;
    for (TableStream& s : streams) {
        s.target->packets.reserve(s.samples.size());
        for (const TableSample& sample : s.samples) {
            IndexedPacket packet = sample.packet;
            packet.discard = sample.discard;
            if (s.reordered)
                packet.pts += s.shift.value_or(0);
            s.target->packets.push_back(packet);
        }
    }
    index.fromSampleTables = true;
    return TableResult::Indexed;
}

} // namespace

std::pair<int64_t, int64_t> FileStamp(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return {-1, -1};
    return {int64_t(info.st_size), int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

int DisplayRotation(const AVStream& stream)
{
    size_t size = 0;
    const uint8_t* matrix = av_stream_get_side_data(&stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
    if (!matrix || size < 9 * sizeof(int32_t))
        return 0;
    // libavutil gives the angle counter-clockwise; a matrix that is no
    // rotation gives NaN.
    const double angle = -av_display_rotation_get(reinterpret_cast<const int32_t*>(matrix));
    if (!std::isfinite(angle))
        return 0;
    const int quarters = RoundToInt(angle / 90.0) % 4;
    return (quarters + 4) % 4 * 90;
}

bool MediaIndex::Unbelievable(const IndexedStream& stream, const AVPacket& packet) const
{
    if (stream.byPts.empty() || stream.timeBase.num <= 0 || stream.timeBase.den <= 0)
        return false;
    const int64_t unbelievable = UnbelievableTicks(stream.timeBase);
    auto far = [&](int64_t a, int64_t b) { return Far(a, b, unbelievable); };
    const int64_t pts = packet.pts != AV_NOPTS_VALUE ? packet.pts : packet.dts;
    if (pts == AV_NOPTS_VALUE)
        return false;
    if (packet.dts != AV_NOPTS_VALUE && far(pts, packet.dts))
        return true;
    const int64_t first = stream.packets[stream.byPts.front()].pts, last = stream.packets[stream.byPts.back()].pts;
    return (pts < first && far(pts, first)) || (pts > last && far(pts, last));
}

bool SamePacket(const IndexedPacket& listed, const AVPacket& read)
{
    if (read.pts != AV_NOPTS_VALUE)
        return read.pts == listed.pts;
    if (read.dts != AV_NOPTS_VALUE)
        return read.dts == listed.dts;
    return true;
}

bool IsCutOff(const AVPacket& packet, int64_t fileSize)
{
    return (packet.flags & AV_PKT_FLAG_CORRUPT) && packet.pos >= 0 && packet.size >= 0 &&
           packet.pos >= fileSize - packet.size;
}

void Tabulate(MediaIndex& index)
{
    for (IndexedStream* s : {&index.video, &index.audio}) {
        const auto& packets = s->packets;
        s->keysByPts.clear();
        for (uint32_t n : s->byPts)
            if (packets[n].key)
                s->keysByPts.push_back(n);
        s->laterMinPts.assign(packets.size() + 1, INT64_MAX);
        for (size_t n = packets.size(); n-- > 0;)
            s->laterMinPts[n] = std::min(s->laterMinPts[n + 1], packets[n].pts);
        const double tick = av_q2d(s->timeBase);
        auto end = [&](const IndexedPacket& p) { return index.Seconds(*s, p.pts) + p.duration * tick; };
        s->endsUpTo.resize(packets.size());
        for (size_t n = 0; n < packets.size(); ++n)
            s->endsUpTo[n] = n == 0 ? end(packets[n]) : std::max(s->endsUpTo[n - 1], end(packets[n]));
        s->shownEndsUpTo.resize(s->byPts.size());
        s->shownEnd = 0;
        for (size_t i = 0; i < s->byPts.size(); ++i) {
            const IndexedPacket& p = packets[s->byPts[i]];
            s->shownEndsUpTo[i] = i == 0 ? end(p) : std::max(s->shownEndsUpTo[i - 1], end(p));
            s->shownEnd = std::max(s->shownEnd, index.Seconds(*s, p.pts + p.duration));
        }
    }
}

size_t MediaIndex::ShownFrom(const IndexedStream& stream, double seconds) const
{
    const auto& order = stream.byPts;
    return size_t(std::partition_point(order.begin(), order.end(),
                                       [&](uint32_t n) { return Seconds(stream, stream.packets[n].pts) < seconds; }) -
                  order.begin());
}

size_t MediaIndex::FirstEndingAfter(const IndexedStream& stream, double seconds) const
{
    const auto& ends = stream.endsUpTo;
    return size_t(std::upper_bound(ends.begin(), ends.end(), seconds) - ends.begin());
}

int64_t MediaIndex::DecodeStartFor(int64_t packet) const
{
    const auto& packets = video.packets;
    const int64_t pts = packets[size_t(packet)].pts;
    int64_t key = packet;
    while (key > 0 && !(packets[size_t(key)].key && packets[size_t(key)].pts <= pts))
        --key;
    return key;
}

InputContextPtr OpenMovieFile(const std::string& path, int block)
{
    AVIOContext* reader = OpenFileReader(path, block);
    if (!reader)
        return nullptr;
    AVFormatContext* raw = avformat_alloc_context();
    if (!raw) {
        CloseFileReader(reader);
        return nullptr;
    }
    raw->flags |= AVFMT_FLAG_GENPTS;
    raw->pb = reader;
    // On failure avformat_open_input frees the context (not the reader)
    // and clears raw.
    if (avformat_open_input(&raw, path.c_str(), nullptr, nullptr) < 0) {
        CloseFileReader(reader);
        return nullptr;
    }
    return InputContextPtr(raw);
}

int64_t MediaIndex::Units(const IndexedStream& stream, int64_t ts) const
{
    // ts * tb * scale - origin * scale, rounded; the rescale is exact in 64 bits.
    const int64_t scaled = av_rescale_q_rnd(ts, stream.timeBase, AVRational{1, int(timeScale)},
                                            AVRounding(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX));
    return scaled - RoundToInt64(origin * double(timeScale));
}

double MediaIndex::Slack(const IndexedStream& stream) const
{
    constexpr double kExact = 1e-6;
    if (&stream != &video || frameRate.num <= 0 || frameRate.den <= 0 || stream.timeBase.num <= 0)
        return kExact;
    const double ticksPerFrame = 1.0 / (av_q2d(frameRate) * av_q2d(stream.timeBase));
    if (std::abs(ticksPerFrame - std::round(ticksPerFrame)) < 1e-6 * ticksPerFrame)
        return kExact;
    return std::max(kExact, std::min(0.5 * av_q2d(stream.timeBase), 0.25 / av_q2d(frameRate)));
}

int64_t MediaIndex::VideoFrameAt(double seconds) const
{
    if (!video.Present() || video.byPts.empty())
        return -1;
    const auto& order = video.byPts;
    // First frame whose time is after the given time, then one back.
    auto it = std::upper_bound(order.begin(), order.end(), seconds + Slack(video), [&](double t, uint32_t n) {
        return t < Seconds(video, video.packets[n].pts);
    });
    if (it == order.begin())
        return order.front();
    return *(it - 1);
}

namespace {

// The frames a second of a video stream: the average, unless it is
// libavformat's estimate from time stamps on a coarse clock (1000/33 for
// 30 fps on milliseconds) and the real rate is within 2 %; 25 when the
// file tells neither.
AVRational ChooseFrameRate(const AVStream& stream)
{
    AVRational rate = stream.avg_frame_rate;
    const AVRational real = stream.r_frame_rate;
    if (rate.num <= 0 || rate.den <= 0 ||
        (real.num > 0 && real.den > 0 && std::abs(av_q2d(rate) / av_q2d(real) - 1) < 0.02))
        rate = real;
    if (rate.num <= 0 || rate.den <= 0)
        rate = AVRational{25, 1};
    return rate;
}

// What the phases of building an index share: the open file, the index
// being built and the measures of its streams' packets.
struct IndexBuild {
    InputContextPtr context;
    std::shared_ptr<MediaIndex> index;
    StreamRules videoRules;
    StreamRules audioRules;
};

// Phase 1: opens the file and chooses its best video and audio streams;
// false when it is not a movie.
bool OpenAndChooseStreams(const std::string& path, IndexBuild& build)
{
    const auto stamp = FileStamp(path);
    if (stamp.first <= 0)
        return false;
    build.context = OpenInput(path);
    if (!build.context)
        return false;
    AVFormatContext* context = build.context.get();
    build.index = std::make_shared<MediaIndex>();
    MediaIndex& index = *build.index;
    index.path = path;
    index.formatName = context->iformat->name;
    index.fileSize = stamp.first;
    index.fileTime = stamp.second;

    const int videoStream = BestStream(context, AVMEDIA_TYPE_VIDEO);
    const int audioStream = BestStream(context, AVMEDIA_TYPE_AUDIO);
    if (videoStream < 0 && audioStream < 0)
        return false;
    Prepare(index.video, context, videoStream);
    Prepare(index.audio, context, audioStream);
    DiscardOtherStreams(context, index);
    if (index.video.Present()) {
        index.frameRate = ChooseFrameRate(*context->streams[videoStream]);
        build.videoRules = RulesFor(*context->streams[videoStream], index.frameRate);
    }
    if (index.audio.Present())
        build.audioRules = RulesFor(*context->streams[audioStream], AVRational{0, 1});
    return true;
}

// Phase 2: the packets of the chosen streams, from the sample tables or by
// reading them all, those whose times cannot be believed left out; a
// stream that shows nothing is dropped. False when nothing is left, or
// when `stop` was set while they were read.
bool GatherPackets(IndexReading reading, IndexBuild& build, const std::atomic<bool>* stop)
{
    const auto stopped = [stop] { return stop && stop->load(std::memory_order_relaxed); };
    MediaIndex& index = *build.index;
    if (stopped())
        return false;
    const TableResult tables = reading == IndexReading::Fastest
                                   ? ReadFromSampleTables(build.context.get(), index, build.videoRules, build.audioRules)
                                   : TableResult::Unsuitable;
    if (stopped())
        return false;
    if (tables != TableResult::Indexed) {
        if (tables == TableResult::Refused) {
            // The check read from the file: start again from a fresh open.
            build.context = OpenInput(index.path);
            if (!build.context || int(build.context->nb_streams) <= std::max(index.video.stream, index.audio.stream))
                return false;
            DiscardOtherStreams(build.context.get(), index);
        }
        if (!ReadEveryPacket(build.context.get(), index, stop))
            return false;
    }
    DropContradictedRuns(index.video, build.videoRules);
    DropContradictedRuns(index.audio, build.audioRules);

    // A stream counts when it shows something.
    auto shows = [](const IndexedStream& s) {
        return std::any_of(s.packets.begin(), s.packets.end(), [](const IndexedPacket& p) { return !p.discard; });
    };
    if (index.video.Present() && !shows(index.video))
        index.video = IndexedStream{};
    if (index.audio.Present() && !shows(index.audio))
        index.audio = IndexedStream{};
    return index.video.Present() || index.audio.Present();
}

// The picture's shape as the video stream's header gives it: display
// size, turn and matrix.
void SetPictureShape(MediaIndex& index, AVFormatContext& context)
{
    const AVStream* stream = context.streams[index.video.stream];
    const AVCodecParameters* par = stream->codecpar;
    AVRational sar = av_guess_sample_aspect_ratio(&context, const_cast<AVStream*>(stream), nullptr);
    index.displayHeight = par->height;
    index.displayWidth = par->width;
    if (sar.num > 0 && sar.den > 0 && av_cmp_q(sar, AVRational{1, 1}) != 0)
        index.displayWidth = std::max(1, RoundToInt(par->width * av_q2d(sar)));
    index.rotation = DisplayRotation(*stream);
    size_t matrixSize = 0;
    if (const uint8_t* matrix = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &matrixSize);
        matrix && matrixSize >= 9 * sizeof(int32_t)) {
        index.displayMatrix.resize(9);
        std::memcpy(index.displayMatrix.data(), matrix, 9 * sizeof(int32_t));
    }
    if (index.rotation % 180 != 0)
        std::swap(index.displayWidth, index.displayHeight);
}

// Phase 3: the streams finished: presentation order, durations and
// decode times filled in, and the picture's shape (display size, turn,
// matrix).
void FinishStreams(IndexBuild& build)
{
    MediaIndex& index = *build.index;
    AVFormatContext* context = build.context.get();
    if (index.video.Present()) {
        Finish(index.video, build.videoRules);
        MakeDecodeTimes(index.video);
        SetPictureShape(index, *context);
    } else {
        index.frameRate = AVRational{0, 1};
    }
    if (index.audio.Present())
        Finish(index.audio, build.audioRules);
}

// The time scale (see PlaceOnTimeLine), from the streams and the frame
// rate.
void SetTimeScale(MediaIndex& index)
{
    if (index.video.Present()) {
        const AVRational tb = index.video.timeBase;
        const AVRational rate = index.frameRate;
        const int64_t unitsPerFrameNum = int64_t(tb.den) * rate.den;
        const int64_t unitsPerFrameDen = int64_t(tb.num) * rate.num;
        if (tb.num == 1 && tb.den >= 1 && unitsPerFrameDen > 0 && unitsPerFrameNum % unitsPerFrameDen == 0)
            index.timeScale = tb.den;
        else {
            const int64_t scale = rate.num;
            const int64_t factor = std::max<int64_t>(1, (600 + scale - 1) / scale);
            index.timeScale = scale * factor;
        }
    } else {
        index.timeScale = index.audio.parameters->sample_rate;
    }
    if (index.timeScale < 600)
        index.timeScale *= (600 + index.timeScale - 1) / index.timeScale;
}

// Phase 4: the movie's time line. Movie time 0 is the earliest first
// presentation time of the two streams: the stream's start time as
// libavformat reads it where that lies within its first packet (the
// demuxer knows of pre-roll that decodes to nothing), else the first
// packet's time. A stream ends with its last packet; in the ISO/QuickTime
// family an edit list that ends within the last packet ends it there.
//
// Time scale: the video stream's own clock when a frame lasts a whole
// number of its ticks (so frame rates derived from sample durations are
// exact), else a multiple of the frame rate's numerator that keeps a frame
// a whole number of units; the sample rate for sound alone.
void PlaceOnTimeLine(IndexBuild& build)
{
    MediaIndex& index = *build.index;
    const bool editLists = IsoDemuxer(index.formatName);
    double origin = 1e300, end = -1e300;
    for (const IndexedStream* s : {&index.video, &index.audio}) {
        if (!s->Present())
            continue;
        const IndexedPacket& first = s->packets[s->byPts.front()];
        const IndexedPacket& last = s->packets[s->byPts.back()];
        int64_t start = first.pts;
        const int64_t known = build.context->streams[s->stream]->start_time;
        if (known != AV_NOPTS_VALUE && known > first.pts && uint64_t(known) - uint64_t(first.pts) <= uint64_t(first.duration))
            start = known;
        int64_t stop = last.pts + last.duration;
        const int64_t shown = build.context->streams[s->stream]->duration;
        if (editLists && known != AV_NOPTS_VALUE && shown > 0 && known + shown > last.pts && known + shown < stop)
            stop = known + shown;
        origin = std::min(origin, double(start) * av_q2d(s->timeBase));
        end = std::max(end, double(stop) * av_q2d(s->timeBase));
    }
    index.origin = origin;
    index.duration = std::max(0.0, end - origin);
    SetTimeScale(index);
}

// Movie time 0 and the duration as the header states them, until the
// packets tell: the earliest start of the two streams and the latest end
// (the container's duration where the streams give none).
void SetHeaderTimes(MediaIndex& index, const AVFormatContext& context)
{
    double origin = 1e300, end = -1e300;
    for (const IndexedStream* s : {&index.video, &index.audio}) {
        if (!s->Present())
            continue;
        const AVStream& stream = *context.streams[s->stream];
        if (stream.start_time == AV_NOPTS_VALUE)
            continue;
        origin = std::min(origin, double(stream.start_time) * av_q2d(s->timeBase));
        if (stream.duration > 0)
            end = std::max(end, double(stream.start_time + stream.duration) * av_q2d(s->timeBase));
    }
    const double containerStart = context.start_time != AV_NOPTS_VALUE ? double(context.start_time) / AV_TIME_BASE : 0;
    if (origin > 1e299)
        origin = containerStart;
    if (end < -1e299 && context.duration > 0)
        end = containerStart + double(context.duration) / AV_TIME_BASE;
    index.origin = origin;
    index.duration = std::max(0.0, end - origin);
}

// Phases 2 to 4 and the lookups; nothing when `stop` was set meanwhile.
std::shared_ptr<const MediaIndex> FinishBuild(IndexReading reading, IndexBuild& build, const std::atomic<bool>* stop)
{
    if (!GatherPackets(reading, build, stop))
        return nullptr;
    FinishStreams(build);
    PlaceOnTimeLine(build);
    Tabulate(*build.index);
    build.context.reset();
    return std::move(build.index);
}

} // namespace

std::shared_ptr<const MediaIndex> BuildMediaIndex(const std::string& path, IndexReading reading)
{
    IndexBuild build;
    if (!OpenAndChooseStreams(path, build))
        return nullptr;
    return FinishBuild(reading, build, nullptr);
}

struct StagedIndex::State {
    IndexBuild build;
    IndexReading reading = IndexReading::Fastest;
};

StagedIndex::StagedIndex(std::unique_ptr<State> state) : state_(std::move(state)) {}
StagedIndex::~StagedIndex() = default;

std::unique_ptr<StagedIndex> StagedIndex::Start(const std::string& path, IndexReading reading)
{
    auto state = std::make_unique<State>();
    state->reading = reading;
    if (!OpenAndChooseStreams(path, state->build))
        return nullptr;
    return std::unique_ptr<StagedIndex>(new StagedIndex(std::move(state)));
}

std::shared_ptr<const MediaIndex> StagedIndex::Header() const
{
    // A copy of what the header told, without the packets to come.
    const MediaIndex& from = *state_->build.index;
    AVFormatContext& context = *state_->build.context;
    auto header = std::make_shared<MediaIndex>();
    header->path = from.path;
    header->formatName = from.formatName;
    header->fileSize = from.fileSize;
    header->fileTime = from.fileTime;
    Prepare(header->video, &context, from.video.stream);
    Prepare(header->audio, &context, from.audio.stream);
    header->frameRate = from.frameRate;
    if (header->video.Present())
        SetPictureShape(*header, context);
    SetHeaderTimes(*header, context);
    SetTimeScale(*header);
    header->complete = false;
    return header;
}

std::shared_ptr<const MediaIndex> StagedIndex::Finish(const std::atomic<bool>* stop)
{
    if (!state_->build.index)
        return nullptr;
    return FinishBuild(state_->reading, state_->build, stop);
}

} // namespace media
