// Frame-exact cuts: pieces cut at any frame, as a split cuts them, into the
// formats of each kind, from H.264 with and without B-frames in MP4, with
// B-frames in Matroska (a millisecond clock), from MPEG-4 Part 2 with
// B-frames in AVI (times filled in by libavformat, open groups of pictures)
// and from MJPEG (every frame a key frame). Every piece must decode with
// FFmpeg's own libraries without a word of complaint and show exactly its
// frames, with its sound, the way the format allows; hold no frame it does
// not show, so that a tool that ignores edit lists shows the same; and
// GStreamer's demuxers must show the same frames.
#include "platform/media/codec/ExportComponent.h"
#include "platform/media/export/ExportPlan.h"
#include "platform/media/export/MovieExporter.h"
#include "platform/media/player/MoviePlayerView.h"
#include "platform/media/source/EditableMovie.h"
#include "support/GStreamerMovie.h"
#include "support/PlayerTestSupport.h"
#include "support/TestMovies.h"

extern "C" {
#include <libavutil/log.h>
}

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdarg>
#include <map>

using namespace media;
using namespace testmovies;

namespace {

// libav's complaints while a test decodes: messages at error level or worse.
std::atomic<int> complaints{0};

void CountComplaints(void*, int level, const char*, va_list)
{
    if (level <= AV_LOG_ERROR)
        ++complaints;
}

// FFmpeg's decoding of a file, with the complaints it made on the way.
DecodedMovie DecodeCounting(const std::string& path, int& complaintsMade)
{
    complaints = 0;
    av_log_set_callback(CountComplaints);
    DecodedMovie movie = DecodeMovie(path);
    av_log_set_callback(av_log_default_callback);
    complaintsMade = complaints;
    return movie;
}

// What a source holds, read through libav alone: its video packets in
// decode order (presentation time in seconds, key flag) and its sound.
struct Layout {
    struct Packet {
        double time;
        bool key;
    };
    std::vector<Packet> packets;
    std::vector<double> frameTimes; // sorted: frame n starts at frameTimes[n]
    double end = 0;                 // of the movie
    double soundEnd = 0;            // where its sound ends

    static Layout Of(const std::string& path)
    {
        Layout layout;
        AVFormatContext* raw = nullptr;
        if (avformat_open_input(&raw, path.c_str(), nullptr, nullptr) < 0)
            return layout;
        InputContextPtr input(raw);
        raw->flags |= AVFMT_FLAG_GENPTS;
        avformat_find_stream_info(raw, nullptr);
        const int video = av_find_best_stream(raw, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        const int audio = av_find_best_stream(raw, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
        const double start = raw->start_time == AV_NOPTS_VALUE ? 0 : raw->start_time / double(AV_TIME_BASE);
        PacketPtr packet = MakePacket();
        while (av_read_frame(raw, packet.get()) >= 0) {
            const double tb = av_q2d(raw->streams[packet->stream_index]->time_base);
            if (packet->stream_index == video && !(packet->flags & AV_PKT_FLAG_DISCARD))
                layout.packets.push_back({packet->pts * tb - start, (packet->flags & AV_PKT_FLAG_KEY) != 0});
            if (packet->stream_index == audio)
                layout.soundEnd = std::max(layout.soundEnd, (packet->pts + packet->duration) * tb - start);
            av_packet_unref(packet.get());
        }
        for (const Packet& p : layout.packets)
            layout.frameTimes.push_back(p.time);
        std::sort(layout.frameTimes.begin(), layout.frameTimes.end());
        layout.end = raw->duration / double(AV_TIME_BASE);
        return layout;
    }

    double FrameStart(int n) const { return n < int(frameTimes.size()) ? frameTimes[size_t(n)] : end; }

    // Frames [first, last): whether decoding starts on the first (a key
    // frame), and whether the frames before `last` in decode order are all
    // shown before it (the pictures of the key frame's open group left out).
    bool StartsOnKey(int first) const
    {
        for (const Packet& p : packets)
            if (std::abs(p.time - FrameStart(first)) < 1e-6)
                return p.key;
        return false;
    }
    bool EndsClean(int first, int last) const
    {
        const double from = FrameStart(first), to = FrameStart(last);
        size_t lastShown = 0, key = 0;
        for (size_t i = 0; i < packets.size(); ++i) {
            if (std::abs(packets[i].time - from) < 1e-6)
                key = i;
            if (packets[i].time < to - 1e-6)
                lastShown = i;
        }
        for (size_t i = key; i < lastShown; ++i)
            if (packets[i].time >= to - 1e-6)
                return false;
        return true;
    }
    bool KeyWithin(int first, int last) const
    {
        for (const Packet& p : packets)
            if (p.key && p.time >= FrameStart(first) - 1e-6 && p.time < FrameStart(last) - 1e-6)
                return true;
        return false;
    }
};

struct Source {
    MovieSpec spec;
    Layout layout;
};

// The sources, made once: H.264 with B-frames and AAC in MP4 and in
// Matroska, MPEG-4 Part 2 with B-frames and MP3 in AVI.
std::map<std::string, Source>& Sources(TempFolder& folder)
{
    static std::map<std::string, Source> sources;
    if (!sources.empty())
        return sources;
    MovieSpec mp4 = H264Aac(3.0);
    mp4.bFrames = true;
    mp4.firstFrame = 20;
    MovieSpec mkv = mp4;
    mkv.container = "matroska";
    MovieSpec plain = mp4;
    plain.bFrames = false;
    MovieSpec avi = Mpeg4Mp3(6.0);
    avi.bFrames = true;
    MovieSpec intra = mp4;
    intra.container = "mov";
    intra.videoEncoder = "mjpeg";
    intra.bFrames = false;
    intra.audioEncoder = "pcm_s16le";
    for (auto& [name, spec] : std::map<std::string, MovieSpec>{
             {"r.mp4", mp4}, {"p.mp4", plain}, {"r.mkv", mkv}, {"b.avi", avi}, {"j.mov", intra}}) {
        if (!MakeMovie(folder.File(name), spec)) {
            ADD_FAILURE() << "cannot make " << name;
            continue;
        }
        sources[name] = Source{spec, Layout::Of(folder.File(name))};
    }
    return sources;
}

TempFolder& SourceFolder()
{
    static TempFolder folder;
    return folder;
}

// The way the picture of frames [first, last) of a source goes into a
// format that copies its codec: copied when the piece starts on a key frame
// and ends clean; by re-encoding up to a key frame inside the piece and
// where its end needs frames past it for H.264; else encoded.
StreamAction ExpectedVideo(const std::string& format, const Source& source, int first, int last)
{
    const std::string& codec = source.spec.videoEncoder;
    const bool h264 = codec == "libx264";
    const bool copies = format == "QuickTime Movie" || format == "Matroska" || (format == "MPEG-4" && h264) ||
                        (format == "AVI" && codec == "mpeg4");
    if (!copies)
        return StreamAction::Encode;
    if (source.layout.StartsOnKey(first) && source.layout.EndsClean(first, last))
        return StreamAction::Copy;
    if (h264 && source.layout.KeyWithin(first, last))
        return StreamAction::Smart;
    return StreamAction::Encode;
}

// Sound: AAC is copied into MP4, QuickTime and Matroska, MP3 into
// QuickTime, AVI and Matroska, PCM into QuickTime and Matroska; the
// MP4/QuickTime family's edit list cuts it at the sample (copy+edit) unless
// the piece is the whole source, or PCM, whose packets are cut.
StreamAction ExpectedSound(const std::string& format, const Source& source, bool whole)
{
    const std::string& codec = source.spec.audioEncoder;
    const bool copies = format == "QuickTime Movie" || format == "Matroska" || (format == "MPEG-4" && codec == "aac") ||
                        (format == "AVI" && codec == "libmp3lame");
    if (!copies)
        return StreamAction::Encode;
    if ((format == "QuickTime Movie" || format == "MPEG-4") && !whole && codec.rfind("pcm_", 0) != 0)
        return StreamAction::CopyEdit;
    return StreamAction::Copy;
}

// The video packets of a file, every one libav reads: those an edit list
// hides too.
int VideoPackets(const std::string& path)
{
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, path.c_str(), nullptr, nullptr) < 0)
        return -1;
    InputContextPtr input(raw);
    avformat_find_stream_info(raw, nullptr);
    const int video = av_find_best_stream(raw, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    int count = 0;
    PacketPtr packet = MakePacket();
    while (av_read_frame(raw, packet.get()) >= 0) {
        count += packet->stream_index == video;
        av_packet_unref(packet.get());
    }
    return count;
}

bool RemuxToMatroska(const std::string& from, const std::string& to, AVRational frameRate);

struct Cut {
    const char* what;
    std::vector<int> bounds; // frame numbers: piece i holds frames [bounds[i], bounds[i + 1]); -1: the end
    bool betweenKeys;
};

TEST(FrameExactCut, PiecesHoldExactlyTheirFramesAndSoundInEveryFormat)
{
    TempFolder& folder = SourceFolder();
    auto& sources = Sources(folder);
    ASSERT_EQ(sources.size(), 5u);
    // Frame numbers; key frames every 12 frames (0, 12, 24, ...).
    const std::vector<Cut> cuts = {
        {"mid-group, then on to the last frame", {3, 17, -1}, true},
        {"on key frames", {12, 24, 40}, false},
        {"one frame", {17, 18}, true},
    };
    const char* formats[] = {"QuickTime Movie", "MPEG-4", "AVI", "Matroska"};
    TempFolder out;
    int number = 0;
    for (const auto& [name, source] : sources) {
        auto movie = OpenAsMovie(folder.File(name));
        ASSERT_TRUE(movie);
        const int frames = int(source.layout.frameTimes.size());
        for (const Cut& cut : cuts) {
            for (const char* format : formats) {
                const ExportComponent* component = FindExportComponentByName(format);
                ASSERT_TRUE(component);
                int previousLast = -1;
                for (size_t i = 0; i + 1 < cut.bounds.size(); ++i) {
                    const int first = cut.bounds[i];
                    const int last = cut.bounds[i + 1] < 0 ? frames : cut.bounds[i + 1];
                    SCOPED_TRACE(name + " " + cut.what + " into " + format + ": frames " + std::to_string(first) +
                                 " to " + std::to_string(last));
                    // Cut a little off the frame starts: the cuts move to them.
                    const double frame = 1.0 / source.spec.fps;
                    const double start = source.layout.FrameStart(first) + 0.3 * frame;
                    const double end = last == frames ? movie->Duration() : source.layout.FrameStart(last) - 0.2 * frame;
                    const std::string target = out.File("p" + std::to_string(number++) + "." + component->extension);
                    auto piece = CreateMovie(target);
                    ASSERT_TRUE(piece->AppendMovieSegment(*movie, start, end - start));
                    MovieExporter exporter;
                    exporter.SetYield([] {});
                    ASSERT_TRUE(exporter.OpenExporter(component->subType, component->manufacturer));
                    ASSERT_TRUE(exporter.ExportToFile(*piece, target)) << "error " << exporter.LastError();
                    EXPECT_EQ(StreamActionName(exporter.LastVideo()),
                              std::string(StreamActionName(ExpectedVideo(format, source, first, last))));
                    EXPECT_EQ(StreamActionName(exporter.LastAudio()),
                              std::string(StreamActionName(ExpectedSound(format, source, first == 0 && last == frames))));

                    int complaintsMade = 0;
                    const DecodedMovie result = DecodeCounting(target, complaintsMade);
                    EXPECT_EQ(result.errors, 0);
                    EXPECT_EQ(complaintsMade, 0);
                    ASSERT_EQ(int(result.frames.size()), last - first);
                    EXPECT_EQ(result.frames.front(), source.spec.firstFrame + first);
                    EXPECT_EQ(result.frames.back(), source.spec.firstFrame + last - 1);
                    // No frame twice across the cut between neighbours.
                    if (previousLast >= 0) {
                        EXPECT_EQ(result.frames.front(), previousLast + 1);
                    }
                    previousLast = result.frames.back();
                    // In step under every picture that the source has sound
                    // for; outside the MP4/QuickTime family the sound of the
                    // first picture starts a decoder afresh, as in any join.
                    std::vector<bool> withSound;
                    for (int n = first; n < last; ++n)
                        withSound.push_back(source.layout.FrameStart(n) + frame <= source.layout.soundEnd + 1e-6);
                    if (!WritesEditLists(*component))
                        withSound[0] = false;
                    EXPECT_EQ(SoundOutOfStep(result, withSound, frame), "");
                    // The sound of the piece; outside that family encoders
                    // add priming and padding that the format cannot mark.
                    const double until = last == frames ? source.layout.soundEnd : source.layout.FrameStart(last);
                    const double sound = std::min(until, source.layout.soundEnd) - source.layout.FrameStart(first);
                    EXPECT_NEAR(result.audioDuration, sound, (WritesEditLists(*component) ? 1 : 2) * frame);

                    // No frame the piece does not show: a tool that ignores
                    // edit lists (a remux to Matroska) shows the same frames.
                    EXPECT_EQ(VideoPackets(target), last - first);
                    if (WritesEditLists(*component)) {
                        const std::string remuxed = target + ".mkv";
                        ASSERT_TRUE(RemuxToMatroska(target, remuxed, AVRational{source.spec.fps, 1}));
                        EXPECT_EQ(DecodeMovie(remuxed).frames, result.frames);
                    }
                    // GStreamer shows the same, from the demuxers of its
                    // own, where the cuts fall between key frames.
                    if (name == "b.avi" || name == "j.mov" || !cut.betweenKeys)
                        continue;
                    const GStreamerMovie other = ReadWithGStreamer(target, true, true);
                    ASSERT_EQ(other.failure, "");
                    ASSERT_EQ(other.movie.frames.size(), result.frames.size());
                    EXPECT_EQ(other.movie.frames.front(), result.frames.front());
                    EXPECT_NEAR(other.movie.videoDuration, result.videoDuration, 0.002);
                }
            }
        }
    }
}

// Matroska times the sound's priming before the first picture at a
// negative time, which libavformat loses when the file is read without a
// probe (as an export reads it): the whole movie still copies, its picture
// and sound starting together, the priming before the first picture hidden
// by the edit list.
TEST(FrameExactCut, AWholeMatroskaMovieStartsItsSoundWithItsFirstPicture)
{
    TempFolder& folder = SourceFolder();
    const Source& source = Sources(folder).at("r.mkv");
    auto movie = OpenAsMovie(folder.File("r.mkv"));
    ASSERT_TRUE(movie);
    TempFolder out;
    for (const char* format : {"QuickTime Movie", "MPEG-4"}) {
        SCOPED_TRACE(format);
        const std::string target = out.File(std::string("whole.") + FindExportComponentByName(format)->extension);
        auto piece = CreateMovie(target);
        ASSERT_TRUE(piece->AppendMovieSegment(*movie, 0, movie->Duration()));
        const ExportComponent* component = FindExportComponentByName(format);
        MovieExporter exporter;
        exporter.SetYield([] {});
        ASSERT_TRUE(exporter.OpenExporter(component->subType, component->manufacturer));
        ASSERT_TRUE(exporter.ExportToFile(*piece, target)) << "error " << exporter.LastError();
        EXPECT_EQ(exporter.LastVideo(), StreamAction::Copy);
        EXPECT_EQ(exporter.LastAudio(), StreamAction::CopyEdit);
        int complaintsMade = 0;
        const DecodedMovie result = DecodeCounting(target, complaintsMade);
        EXPECT_EQ(result.errors + complaintsMade, 0);
        EXPECT_EQ(int(result.frames.size()), int(source.layout.frameTimes.size()));
        EXPECT_NEAR(result.soundStart, 0, 0.002);
        EXPECT_NEAR(result.audioDuration, source.layout.soundEnd - source.layout.FrameStart(0),
                    1024.0 / source.spec.sampleRate);
    }
}

// `from` copied into Matroska (a millisecond clock), its frame rate
// recorded as the track's frame duration, as Matroska tools write it.
bool RemuxToMatroska(const std::string& from, const std::string& to, AVRational frameRate)
{
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, from.c_str(), nullptr, nullptr) < 0)
        return false;
    InputContextPtr input(raw);
    if (avformat_find_stream_info(raw, nullptr) < 0)
        return false;
    AVFormatContext* rawOut = nullptr;
    if (avformat_alloc_output_context2(&rawOut, nullptr, "matroska", to.c_str()) < 0)
        return false;
    OutputContextPtr output(rawOut);
    for (unsigned i = 0; i < raw->nb_streams; ++i) {
        AVStream* stream = avformat_new_stream(rawOut, nullptr);
        if (!stream || avcodec_parameters_copy(stream->codecpar, raw->streams[i]->codecpar) < 0)
            return false;
        stream->codecpar->codec_tag = 0;
        if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
            stream->avg_frame_rate = frameRate;
    }
    if (avio_open(&rawOut->pb, to.c_str(), AVIO_FLAG_WRITE) < 0 || avformat_write_header(rawOut, nullptr) < 0)
        return false;
    PacketPtr packet = MakePacket();
    while (av_read_frame(raw, packet.get()) >= 0) {
        const int index = packet->stream_index;
        av_packet_rescale_ts(packet.get(), raw->streams[index]->time_base, rawOut->streams[index]->time_base);
        if (av_interleaved_write_frame(rawOut, packet.get()) < 0)
            return false;
    }
    return av_write_trailer(rawOut) >= 0;
}

// At 30 fps Matroska's milliseconds put frame starts 33 or 34 ms apart: a
// piece of one frame is one frame long, re-encoded or copied.
TEST(FrameExactCut, OneFramePiecesOnAMillisecondClockHoldOneFrame)
{
    TempFolder folder;
    MovieSpec spec = H264Aac(1.0);
    spec.fps = 30;
    spec.bFrames = true;
    spec.firstFrame = 20;
    ASSERT_TRUE(MakeMovie(folder.File("30.mp4"), spec));
    const std::string source = folder.File("30.mkv");
    ASSERT_TRUE(RemuxToMatroska(folder.File("30.mp4"), source, AVRational{30, 1}));
    const Layout layout = Layout::Of(source);
    auto movie = OpenAsMovie(source);
    ASSERT_TRUE(movie);
    int number = 0;
    for (const char* format : {"AVI", "Matroska", "QuickTime Movie"}) {
        const ExportComponent* component = FindExportComponentByName(format);
        ASSERT_TRUE(component);
        for (int n = 1; n <= 6; ++n) {
            SCOPED_TRACE(std::string(format) + ": frame " + std::to_string(n));
            const std::string target = folder.File("p" + std::to_string(number++) + "." + component->extension);
            auto piece = CreateMovie(target);
            const double start = layout.FrameStart(n);
            ASSERT_TRUE(piece->AppendMovieSegment(*movie, start, layout.FrameStart(n + 1) - start));
            MovieExporter exporter;
            exporter.SetYield([] {});
            ASSERT_TRUE(exporter.OpenExporter(component->subType, component->manufacturer));
            ASSERT_TRUE(exporter.ExportToFile(*piece, target)) << "error " << exporter.LastError();
            const DecodedMovie result = DecodeMovie(target);
            EXPECT_EQ(result.frames, std::vector<int>{spec.firstFrame + n});
        }
    }
}

// FFmpeg's decoder and the program's own reading of a piece cut between
// key frames show the same first and last frames: the movie's pictures and
// the player.
TEST(FrameExactCut, TheProgramShowsAPieceCutBetweenKeyFramesFromItsFirstFrameToItsLast)
{
    TempFolder& folder = SourceFolder();
    auto& sources = Sources(folder);
    TempFolder out;
    for (const char* name : {"r.mp4", "r.mkv", "b.avi"}) {
        SCOPED_TRACE(name);
        const Source& source = sources.at(name);
        auto movie = OpenAsMovie(folder.File(name));
        ASSERT_TRUE(movie);
        const double frame = 1.0 / source.spec.fps;
        const int first = 17, last = 38;
        const std::string target = out.File(std::string(name) + ".mov");
        auto piece = CreateMovie(target);
        ASSERT_TRUE(piece->AppendMovieSegment(*movie, source.layout.FrameStart(first),
                                              source.layout.FrameStart(last) - source.layout.FrameStart(first)));
        MovieExporter exporter;
        exporter.SetYield([] {});
        ASSERT_TRUE(exporter.OpenExporter("MooV", "appl"));
        ASSERT_TRUE(exporter.ExportToFile(*piece, target)) << exporter.LastError();
        ASSERT_EQ(exporter.LastVideo(), ExpectedVideo("QuickTime Movie", source, first, last));

        auto written = OpenAsMovie(target);
        ASSERT_TRUE(written);
        EXPECT_NEAR(written->Duration(), (last - first) * frame, 1e-3);
        written->SetPosition(0);
        auto picture = written->Picture();
        ASSERT_TRUE(picture);
        EXPECT_EQ(FrameNumberOf(*picture), source.spec.firstFrame + first);
        written->SetPosition(written->Duration() - frame / 2);
        picture = written->Picture();
        ASSERT_TRUE(picture);
        EXPECT_EQ(FrameNumberOf(*picture), source.spec.firstFrame + last - 1);

        MoviePlayerView view;
        view.resize(160, 120);
        view.show();
        view.setMovie(written);
        EXPECT_TRUE(waitFor([&] { return FrameNumberShown(view.shownFrame()) == source.spec.firstFrame + first; }))
            << "shows " << FrameNumberShown(view.shownFrame());
        view.setPosition(written->Duration() - frame / 2);
        EXPECT_TRUE(waitFor([&] { return FrameNumberShown(view.shownFrame()) == source.spec.firstFrame + last - 1; }))
            << "shows " << FrameNumberShown(view.shownFrame());
    }
}

} // namespace
