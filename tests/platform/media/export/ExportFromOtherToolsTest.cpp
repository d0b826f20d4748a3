// Exports of movies as other tools write them (codecs a container cannot
// hold, surround sound), and exports that fail or are interrupted. Each
// source is made here through libav.
#include "platform/media/codec/ExportComponent.h"
#include "platform/media/codec/LibavPtr.h"
#include "platform/media/export/ExportStop.h"
#include "platform/media/export/MovieExporter.h"
#include "platform/media/source/EditableMovie.h"
#include "platform/media/source/MediaIndex.h"
#include "platform/ui/Application.h"
#include "support/GStreamerMovie.h"
#include "support/QuietExporter.h"
#include "support/TestMovies.h"

#include <QCoreApplication>
#include <QProcess>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <numeric>
#include <thread>

using namespace media;
using namespace testmovies;
namespace fs = std::filesystem;

namespace {

struct Exported {
    bool ok = false;
    int error = 0;
    StreamAction video = StreamAction::None;
    StreamAction audio = StreamAction::None;
};

// Exports the pieces (source, start, length) through the named format.
Exported ExportPieces(const std::string& format, const std::vector<std::tuple<std::string, double, double>>& pieces,
                      const std::string& target, const ExportSettings& settings = {})
{
    Exported result;
    const ExportComponent* component = FindExportComponentByName(format);
    auto movie = CreateMovie(target);
    if (!component || !movie)
        return result;
    for (const auto& [path, start, length] : pieces) {
        auto source = OpenAsMovie(path);
        if (!source)
            return result;
        movie->AppendMovieSegment(*source, start, length < 0 ? source->Duration() - start : length);
    }
    QuietExporter exporter;
    if (!exporter.OpenExporter(component->subType, component->manufacturer))
        return result;
    exporter.SetSettings(settings);
    result.ok = exporter.ExportToFile(*movie, target);
    result.error = exporter.LastError();
    result.video = exporter.LastVideo();
    result.audio = exporter.LastAudio();
    return result;
}

// Frames from `first` to `last` each shown, in order: "" when so, else
// what is wrong. A repeat of the very first frame is allowed (the picture
// starts a little after the sound).
std::string Repeats(const std::vector<int>& frames, int first, int last)
{
    std::string wrong;
    int expected = first;
    for (size_t i = 0; i < frames.size(); ++i) {
        if (i == 1 && frames[1] == first && frames[0] == first)
            continue;
        if (frames[i] != expected)
            wrong += " #" + std::to_string(i) + ": " + std::to_string(frames[i]) + " for " + std::to_string(expected);
        expected = frames[i] + 1;
    }
    if (expected != last + 1)
        wrong += " ends before " + std::to_string(last);
    return wrong;
}

Exported ExportWhole(const std::string& format, const std::string& source, const std::string& target)
{
    return ExportPieces(format, {{source, 0.0, -1.0}}, target);
}

// Matroska keeps presentation times only, on a millisecond clock: at 30
// fps frame n shows at round(n * 33.3) ms, and H.264's B-frames come in
// another order. A copy keeps every frame in order with rising times; an
// encode puts each frame in its own slot of the output's frame rate, also
// from a cut at a frame whose time was rounded up (frame 32: 1.067 s).
TEST(ExportFromOtherTools, MatroskaBFramesOnAMillisecondClock)
{
    TempFolder folder;
    MovieSpec spec = H264Aac(2.0);
    spec.container = "matroska";
    spec.fps = 30;
    spec.bFrames = true;
    const std::string source = folder.File("b.mkv");
    ASSERT_TRUE(MakeMovie(source, spec));
    // Movie time 0 is the sound's start, the AAC encoder's delay before the
    // first picture (a packet before 0, which Matroska cannot stamp).
    auto index = BuildMediaIndex(source);
    ASSERT_TRUE(index && index->video.Present());
    const double zero = -index->origin;
    // The file keeps no decode times: the index makes rising ones that
    // never pass the presentation times.
    const auto& packets = index->video.packets;
    for (size_t i = 0; i < packets.size(); ++i) {
        EXPECT_LE(packets[i].dts, packets[i].pts) << i;
        if (i > 0) {
            EXPECT_GT(packets[i].dts, packets[i - 1].dts) << i;
        }
    }

    ExportSettings encode;
    encode.videoPassThrough = false;
    struct Case {
        const char* format;
        ExportSettings settings;
        StreamAction video;
        int first, last; // frames cut, or the whole movie from frame 0
    };
    const auto C = StreamAction::Copy, S = StreamAction::Smart, E = StreamAction::Encode;
    const std::vector<Case> cases = {
        {"QuickTime Movie", {}, C, 0, 59},     {"MPEG-4", {}, C, 0, 59},   {"QuickTime Movie", encode, E, 0, 59},
        {"MPEG-4", encode, E, 0, 59},          {"MPEG-4", {}, C, 12, 35},  {"QuickTime Movie", {}, S, 32, 46},
        {"QuickTime Movie", encode, E, 32, 46},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " " + StreamActionName(c.video) + " from " + std::to_string(c.first));
        const ExportComponent* component = FindExportComponentByName(c.format);
        ASSERT_TRUE(component);
        const std::string target = folder.File("out" + std::to_string(number++) + "." + component->extension);
        const bool whole = c.first == 0;
        const double start = whole ? 0.0 : zero + c.first / 30.0;
        const double length = whole ? -1.0 : (c.last + 1 - c.first) / 30.0;
        const Exported exported = ExportPieces(c.format, {{source, start, length}}, target, c.settings);
        ASSERT_TRUE(exported.ok) << "error " << exported.error;
        EXPECT_EQ(exported.video, c.video);
        DecodedMovie result = DecodeMovie(target);
        EXPECT_EQ(result.errors, 0);
        ASSERT_EQ(result.frameTimes.size(), result.frames.size());
        for (size_t i = 1; i < result.frameTimes.size(); ++i)
            EXPECT_NEAR(result.frameTimes[i] - result.frameTimes[i - 1], 1.0 / 30, 0.0015) << "frame " << i;
        // The sound ends a little after the picture: an encoded whole movie
        // may show the last frame once more.
        auto& frames = result.frames;
        if (whole && c.video == E && frames.size() > 2 && frames.back() == c.last && frames[frames.size() - 2] == c.last)
            frames.pop_back();
        EXPECT_EQ(Repeats(frames, c.first, c.last), "");
    }
}

// WebM as encoders write it: Opus starts 6.5 ms before the first picture
// (its pre-skip), every time is on a millisecond clock and the last
// picture has no length of its own. An encoded whole movie holds each
// frame of the source once and in order: each output frame shows the
// source frame nearest to its time, as FFmpeg's fps filter does.
TEST(ExportFromOtherTools, AnEncodedWebmHoldsEachFrameOnce)
{
    TempFolder folder;
    ExportSettings encode;
    encode.videoPassThrough = false;
    for (int fps : {25, 30}) {
        MovieSpec spec = Vp9Opus(1.0);
        spec.fps = fps;
        const std::string source = folder.File("vp9-" + std::to_string(fps) + ".webm");
        ASSERT_TRUE(MakeMovie(source, spec));
        for (const char* format : {"QuickTime Movie", "MPEG-4", "AVI"}) {
            SCOPED_TRACE(std::string(format) + " at " + std::to_string(fps) + " fps");
            const ExportComponent* component = FindExportComponentByName(format);
            ASSERT_TRUE(component);
            const std::string target = folder.File("out" + std::to_string(fps) + "." + component->extension);
            const Exported exported = ExportPieces(format, {{source, 0.0, -1.0}}, target, encode);
            ASSERT_TRUE(exported.ok) << "error " << exported.error;
            EXPECT_EQ(exported.video, StreamAction::Encode);
            const DecodedMovie result = DecodeMovie(target);
            EXPECT_EQ(result.errors, 0);
            std::vector<int> each(static_cast<size_t>(fps));
            std::iota(each.begin(), each.end(), 0);
            EXPECT_EQ(result.frames, each);
        }
    }
}

// Cuts the file off in the middle of the last packet of the stream of
// that type, which lies at the file's end or near it.
bool CutInLastPacket(const std::string& path, AVMediaType type)
{
    int64_t start = -1, end = -1;
    {
        InputContextPtr input = OpenMovieFile(path);
        const int stream = input ? av_find_best_stream(input.get(), type, -1, -1, nullptr, 0) : -1;
        PacketPtr packet = MakePacket();
        while (stream >= 0 && av_read_frame(input.get(), packet.get()) >= 0) {
            if (packet->stream_index == stream && packet->pos > start) {
                start = packet->pos;
                end = packet->pos + packet->size;
            }
            av_packet_unref(packet.get());
        }
    }
    if (start < 0 || end - start < 2)
        return false;
    fs::resize_file(path, std::uintmax_t(start + (end - start) / 2));
    return true;
}

// A faststart MP4 cut off inside its last picture or sound packet, a few
// hundred bytes before its end: exported whole, and fused after a movie
// with 5.1 sound, what is whole goes through and the result decodes
// without an error.
TEST(ExportFromOtherTools, AMovieCutShortExportsWhatIsWhole)
{
    TempFolder folder;
    MovieSpec surround = H264Aac(1.0);
    surround.channels = 6;
    surround.sampleRate = 48000;
    surround.firstFrame = 100;
    const std::string first = folder.File("surround.mp4");
    ASSERT_TRUE(MakeMovie(first, surround));
    ExportSettings encode;
    encode.videoPassThrough = false;
    struct Case {
        const char* format;
        ExportSettings settings;
        bool fused;
    };
    const std::vector<Case> cases = {
        {"QuickTime Movie", {}, false}, {"MPEG-4", {}, false}, {"AVI", {}, false}, {"MPEG-4", encode, false},
        {"QuickTime Movie", {}, true},  {"MPEG-4", {}, true},  {"AVI", {}, true},  {"QuickTime Movie", encode, true},
    };
    int number = 0;
    for (const AVMediaType cutIn : {AVMEDIA_TYPE_VIDEO, AVMEDIA_TYPE_AUDIO}) {
        MovieSpec spec = H264Aac(2.0);
        spec.movFlags = "+faststart";
        spec.gop = 7; // the last picture (frame 49) is a key frame of some size
        const std::string cut = folder.File("cut" + std::to_string(number) + ".mp4");
        ASSERT_TRUE(MakeMovie(cut, spec));
        ASSERT_TRUE(CutInLastPacket(cut, cutIn));
        auto index = BuildMediaIndex(cut);
        ASSERT_TRUE(index);
        const int whole = int(index->video.byPts.size());
        EXPECT_EQ(whole, cutIn == AVMEDIA_TYPE_VIDEO ? 49 : 50);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.format) + (c.settings.videoPassThrough ? "" : ", encoded") +
                         (c.fused ? ", fused" : "") + (cutIn == AVMEDIA_TYPE_VIDEO ? ", picture cut" : ", sound cut"));
            const ExportComponent* component = FindExportComponentByName(c.format);
            ASSERT_TRUE(component);
            const std::string target = folder.File("out" + std::to_string(number++) + "." + component->extension);
            std::vector<std::tuple<std::string, double, double>> pieces = {{cut, 0.0, -1.0}};
            std::vector<int> expected(static_cast<size_t>(whole));
            std::iota(expected.begin(), expected.end(), 0);
            if (c.fused) {
                pieces.insert(pieces.begin(), {first, 0.0, -1.0});
                std::vector<int> leading(25);
                std::iota(leading.begin(), leading.end(), 100);
                expected.insert(expected.begin(), leading.begin(), leading.end());
            }
            const Exported exported = ExportPieces(c.format, pieces, target, c.settings);
            ASSERT_TRUE(exported.ok) << "error " << exported.error;
            const DecodedMovie result = DecodeMovie(target);
            EXPECT_EQ(result.errors, 0);
            // Each frame in order; an encoded piece may show its first frame
            // twice (its picture starts a little after its sound).
            std::vector<int> shown = result.frames;
            shown.erase(std::unique(shown.begin(), shown.end()), shown.end());
            EXPECT_EQ(shown, expected);
            EXPECT_LE(result.frames.size(), expected.size() + pieces.size());
            EXPECT_NEAR(result.audioDuration, result.videoDuration, 0.1);
        }
    }
}

// A one-byte change in a fragment's decode time sends the fragment 5.6 x
// 10^12 s away. Exported whole, copied or encoded, the movie gives no
// more than its packets span (no filler to the far time), in a file of
// about the source's size that decodes without an error. Joined to itself,
// each piece gives the sound its packets hold, as the file alone does.
TEST(ExportFromOtherTools, AFragmentTimeYearsAwayExportsWhatThePacketsSpan)
{
    TempFolder folder;
    const MovieSpec spec = Fragmented(2.0);
    ASSERT_TRUE(MakeMovie(folder.File("fragmented.mp4"), spec));
    const std::string bytes = ReadFile(folder.File("fragmented.mp4"));
    const std::vector<size_t> pictures = FragmentTimeTopBytes(bytes, 1), sound = FragmentTimeTopBytes(bytes, 2);
    ASSERT_GE(pictures.size(), 4u);
    ASSERT_GE(sound.size(), 4u);

    ExportSettings encode;
    encode.videoPassThrough = false;
    struct Case {
        const char* format;
        ExportSettings settings;
        int times; // the source joined to itself: its file is read again
    };
    const std::vector<Case> cases = {{"QuickTime Movie", {}, 1}, {"MPEG-4", encode, 1}, {"AVI", {}, 1},
                                     {"MPEG-4", {}, 1},          {"MPEG-4", {}, 2}};
    int number = 0;
    for (const size_t damaged : {pictures.front(), pictures[pictures.size() / 2], pictures.back(), sound[sound.size() / 2]}) {
        std::string copy = bytes;
        copy[damaged] = 1;
        const std::string source = folder.File("damaged" + std::to_string(number) + ".mp4");
        ASSERT_TRUE(WriteFile(source, copy));
        double alone = 0; // the copied sound of the file exported alone
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.format) + (c.settings.videoPassThrough ? "" : ", encoded") + " x" +
                         std::to_string(c.times) + ", byte " + std::to_string(damaged));
            const ExportComponent* component = FindExportComponentByName(c.format);
            ASSERT_TRUE(component);
            const std::string target = folder.File("out" + std::to_string(number++) + "." + component->extension);
            const std::vector<std::tuple<std::string, double, double>> pieces(size_t(c.times), {source, 0.0, -1.0});
            const Exported exported = ExportPieces(c.format, pieces, target, c.settings);
            ASSERT_TRUE(exported.ok) << "error " << exported.error;
            EXPECT_LT(fs::file_size(target), 3 * bytes.size() * size_t(c.times));
            const DecodedMovie result = DecodeMovie(target);
            EXPECT_EQ(result.errors, 0);
            EXPECT_LT(result.videoDuration, c.times * spec.seconds + 0.1);
            EXPECT_LT(result.audioDuration, c.times * spec.seconds + 0.1);
            EXPECT_GT(result.frames.size(), c.times * 20u);
            if (c.times == 1) {
                EXPECT_GT(result.audioDuration, 1.4); // at most one fragment of sound is lost
                EXPECT_TRUE(std::is_sorted(result.frames.begin(), result.frames.end()));
                alone = result.audioDuration;
            } else {
                EXPECT_NEAR(result.audioDuration, c.times * alone, 0.05);
            }
        }
    }
}

// FFmpeg's segment muxer cuts at key frames and leaves each piece with a
// small start offset and with sound that runs over into the piece before
// (hidden by the piece's edit list) or stops short of the next. Joined, each
// piece's picture and sound start together at its seam: sound over the piece
// before is dropped, a gap is filled with silence, and every picture hears
// its own sound in FFmpeg's decoding and in GStreamer's.
TEST(ExportFromOtherTools, PiecesOfFFmpegsSegmentMuxerJoinInSync)
{
    TempFolder folder;
    MovieSpec spec = H264Aac(10.0);
    spec.bFrames = true;
    spec.sampleRate = 48000;
    ASSERT_TRUE(MakeMovie(folder.File("movie.mp4"), spec));
    const std::vector<std::string> pieces = SegmentWithFFmpeg(folder.File("movie.mp4"), 0.7, folder.File("piece"), "mp4");
    ASSERT_GE(pieces.size(), 8u);
    std::vector<std::tuple<std::string, double, double>> join;
    double lengths = 0;
    for (const std::string& piece : pieces) {
        join.emplace_back(piece, 0.0, -1.0);
        lengths += OpenAsMovie(piece)->Duration();
    }
    const std::string target = folder.File("joined.mp4");
    const Exported exported = ExportPieces("MPEG-4", join, target);
    ASSERT_TRUE(exported.ok) << "error " << exported.error;
    EXPECT_EQ(exported.video, StreamAction::Copy);
    EXPECT_NE(exported.audio, StreamAction::Encode);

    const DecodedMovie result = DecodeMovie(target);
    EXPECT_EQ(result.errors, 0);
    EXPECT_EQ(Repeats(result.frames, 0, int(spec.seconds * spec.fps) - 1), "");
    EXPECT_EQ(SoundOutOfStep(result, {}, 1.0 / spec.fps), "");
    EXPECT_NEAR(result.videoDuration, lengths, 0.05);
    EXPECT_NEAR(result.audioDuration, result.videoDuration, 0.05);
    const GStreamerMovie other = ReadWithGStreamer(target, true, true);
    ASSERT_EQ(other.failure, "");
    EXPECT_EQ(other.movie.frames, result.frames);
    EXPECT_EQ(SoundOutOfStep(other.movie, {}, 1.0 / spec.fps), "");
}

// Matroska keeps times in milliseconds: its AAC packets of 1,024 samples at
// 48 kHz last 21 or 22 ms. Joined between two MP4 movies, they keep their
// true length, and the sound of every piece starts with its picture. The
// first piece ends half a packet into one (2.08 s is 97.5 packets), so
// the Matroska sound lands half a packet from its own time: the rounding
// of its times must neither drop its packets nor pad them with silence.
TEST(ExportFromOtherTools, SoundCopiedFromMatroskaKeepsItsTrueLength)
{
    TempFolder folder;
    MovieSpec spec = H264Aac(3.0);
    spec.bFrames = true;
    spec.sampleRate = 48000;
    MovieSpec matroska = spec;
    matroska.container = "matroska";
    ASSERT_TRUE(MakeMovie(folder.File("a.mp4"), spec));
    ASSERT_TRUE(MakeMovie(folder.File("a.mkv"), matroska));
    const std::string target = folder.File("joined.mp4");
    const double lengths =
        2.08 + OpenAsMovie(folder.File("a.mkv"))->Duration() + OpenAsMovie(folder.File("a.mp4"))->Duration();
    const Exported exported = ExportPieces(
        "MPEG-4", {{folder.File("a.mp4"), 0.0, 2.08}, {folder.File("a.mkv"), 0.0, -1.0}, {folder.File("a.mp4"), 0.0, -1.0}},
        target);
    ASSERT_TRUE(exported.ok) << "error " << exported.error;
    EXPECT_EQ(exported.audio, StreamAction::Copy);

    AVFormatContext* raw = nullptr;
    ASSERT_GE(avformat_open_input(&raw, target.c_str(), nullptr, nullptr), 0);
    InputContextPtr input(raw);
    ASSERT_GE(avformat_find_stream_info(raw, nullptr), 0);
    const int sound = av_find_best_stream(raw, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    ASSERT_GE(sound, 0);
    // Samples: packets. The last one's length is where the sound ends.
    // Silence the join makes is a packet of a few bytes; the tone's take
    // more.
    std::map<int64_t, int> lengthsSeen;
    int64_t lastLength = 0;
    int silent = 0;
    PacketPtr packet = MakePacket();
    while (av_read_frame(raw, packet.get()) >= 0) {
        if (packet->stream_index == sound) {
            lastLength = av_rescale_q(packet->duration, raw->streams[sound]->time_base, AVRational{1, 48000});
            ++lengthsSeen[lastLength];
            silent += packet->size < 32;
        }
        av_packet_unref(packet.get());
    }
    EXPECT_EQ(silent, 0);
    if (--lengthsSeen[lastLength] == 0)
        lengthsSeen.erase(lastLength);
    EXPECT_EQ(lengthsSeen.size(), 1u);
    EXPECT_EQ(lengthsSeen.begin()->first, 1024);

    const DecodedMovie result = DecodeMovie(target);
    EXPECT_EQ(SoundOutOfStep(result, {}, 1.0 / spec.fps), "");
    EXPECT_NEAR(result.videoDuration, lengths, 0.05);
    EXPECT_NEAR(result.audioDuration, result.videoDuration, 0.05);
}

// The pieces of an Ogg movie (Theora and Vorbis, whose packets are of two
// lengths and whose first packet a decoder makes nothing of) copied into
// Matroska: each piece's sound starts and ends within a packet of its
// picture, and the pieces' sound adds up to the movie's.
TEST(ExportFromOtherTools, TheSoundOfOggPiecesAddsUp)
{
    TempFolder folder;
    MovieSpec spec = H264Aac(3.0);
    spec.container = "ogg";
    spec.videoEncoder = "libtheora";
    spec.audioEncoder = "libvorbis";
    spec.sampleRate = 48000;
    const std::string source = folder.File("movie.ogg");
    ASSERT_TRUE(MakeMovie(source, spec));
    const double whole = DecodeMovie(source).audioDuration;
    const double packet = 1024.0 / spec.sampleRate; // a long block's
    double sum = 0;
    int number = 0;
    for (double start = 0; start < spec.seconds - 0.01; start += 0.92) {
        SCOPED_TRACE(start);
        const std::string target = folder.File("piece" + std::to_string(number++) + ".mkv");
        const double length = std::min(0.92, spec.seconds - start);
        const Exported exported = ExportPieces("Matroska", {{source, start, length}}, target);
        ASSERT_TRUE(exported.ok) << "error " << exported.error;
        EXPECT_EQ(exported.audio, StreamAction::Copy);
        const DecodedMovie piece = DecodeMovie(target);
        EXPECT_EQ(piece.errors, 0);
        EXPECT_NEAR(piece.soundStart, 0, packet);
        EXPECT_NEAR(piece.soundStart + piece.audioDuration, piece.videoDuration, packet);
        EXPECT_EQ(SoundOutOfStep(piece, {}, 1.0 / spec.fps), "");
        sum += piece.audioDuration;
    }
    EXPECT_NEAR(sum, whole, packet);
}

// 5.1 sound keeps its six channels where the format's sound codec carries
// them and is mixed down to stereo (not mono) where it does not; the mix
// still carries the sound.
TEST(ExportFromOtherTools, SurroundSoundKeepsItsChannelsOrBecomesStereo)
{
    TempFolder folder;
    MovieSpec aac = H264Aac(1.0);
    aac.channels = 6;
    aac.sampleRate = 48000;
    MovieSpec pcm = aac;
    pcm.container = "mov";
    pcm.audioEncoder = "pcm_s16le";
    ASSERT_TRUE(MakeMovie(folder.File("aac.mp4"), aac));
    ASSERT_TRUE(MakeMovie(folder.File("pcm.mov"), pcm));

    struct Case {
        const char* format;
        const char* source;
        StreamAction audio;
        int channels;
    };
    const auto C = StreamAction::Copy, E = StreamAction::Encode;
    const std::vector<Case> cases = {
        {"QuickTime Movie", "aac.mp4", C, 6}, {"MPEG-4", "pcm.mov", E, 6}, {"Wave", "aac.mp4", E, 6},
        {"AVI", "aac.mp4", E, 2},             {"Windows Media", "pcm.mov", E, 2}, {"DV Stream", "aac.mp4", E, 2},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " from " + c.source);
        const ExportComponent* component = FindExportComponentByName(c.format);
        ASSERT_TRUE(component);
        const std::string target = folder.File("out" + std::to_string(number++) + "." + component->extension);
        const Exported exported = ExportWhole(c.format, folder.File(c.source), target);
        ASSERT_TRUE(exported.ok) << "error " << exported.error;
        EXPECT_EQ(exported.audio, c.audio);
        const DecodedMovie result = DecodeMovie(target);
        EXPECT_EQ(result.errors, 0);
        EXPECT_EQ(result.channels, c.channels);
        EXPECT_NEAR(result.audioDuration, 1.0, 0.1);
        float loudest = 0;
        for (float v : result.sound)
            loudest = std::max(loudest, std::abs(v));
        EXPECT_GT(loudest, 0.05f);
    }
}

// Phones record sideways and say in a display matrix how the picture
// stands; other clips have other shapes and pixel aspects. Joined, each
// piece is shown upright and undistorted: a copy keeps the matrix where
// every piece agrees and the format holds one; otherwise the encode turns
// the pixels and fits each piece into the first one's frame with black
// bars.
TEST(ExportFromOtherTools, TurnedAndOtherShapedPiecesStandUprightUndistorted)
{
    TempFolder folder;
    struct Source {
        const char* name;
        int width, height, rotation, aspectNum, aspectDen, fps;
        double lowX, lowY; // where the low digit shows upright, fractions of the picture
    };
    const std::vector<Source> sources = {
        {"plain.mp4", 160, 120, 0, 1, 1, 25, 0.25, 0.5},   {"wide.mp4", 320, 180, 0, 1, 1, 25, 0.25, 0.5},
        {"phone.mp4", 160, 120, 90, 1, 1, 25, 0.5, 0.25},  {"phone180.mp4", 160, 120, 180, 1, 1, 25, 0.75, 0.5},
        {"phone270.mp4", 160, 120, 270, 1, 1, 30, 0.5, 0.75}, // shown 120 x 160
        {"anamorphic.mp4", 120, 120, 0, 4, 3, 25, 0.25, 0.5}, // shown 160 x 120
    };
    for (const Source& s : sources) {
        MovieSpec spec = VideoOnly(1.0);
        spec.width = s.width;
        spec.height = s.height;
        spec.rotation = s.rotation;
        spec.aspectNum = s.aspectNum;
        spec.aspectDen = s.aspectDen;
        spec.fps = s.fps;
        spec.firstFrame = 0x35; // low digit 5, high digit 3
        ASSERT_TRUE(MakeMovie(folder.File(s.name), spec)) << s.name;
    }
    auto sourceNamed = [&](const std::string& name) {
        return *std::find_if(sources.begin(), sources.end(), [&](const Source& s) { return s.name == name; });
    };

    struct Area {
        double x, y, width, height; // fractions of the shown frame
    };
    const Area whole{0, 0, 1, 1}, letterbox4x3{0, 0.125, 1, 0.75}, pillarbox4x3{0.21875, 0, 0.5625, 1},
        letterboxTall{0, 0.21875, 1, 0.5625};
    struct Case {
        const char* format;
        std::vector<std::string> pieces;
        StreamAction video;
        int rotation;            // the output's display matrix
        int width, height;       // shown
        std::vector<Area> areas; // each piece's picture
    };
    const auto C = StreamAction::Copy, E = StreamAction::Encode;
    const std::vector<Case> cases = {
        {"QuickTime Movie", {"phone.mp4"}, C, 90, 120, 160, {whole}},
        {"MPEG-4", {"phone.mp4", "phone.mp4"}, C, 90, 120, 160, {whole, whole}},
        // Matroska keeps no display matrix.
        {"Matroska", {"phone.mp4"}, E, 0, 120, 160, {whole}},
        {"Matroska", {"phone180.mp4"}, E, 0, 160, 120, {whole}},
        {"QuickTime Movie", {"phone.mp4", "plain.mp4"}, E, 0, 120, 160, {whole, letterboxTall}},
        {"MPEG-4", {"plain.mp4", "phone270.mp4", "wide.mp4", "anamorphic.mp4"}, E, 0, 160, 120,
         {whole, pillarbox4x3, letterbox4x3, whole}},
        {"QuickTime Movie", {"anamorphic.mp4", "wide.mp4"}, E, 0, 160, 120, {whole, letterbox4x3}},
        // NTSC DV: 4:1:1 pixels, turned by way of 4:4:4; a 4:3 frame.
        {"DV Stream", {"phone270.mp4"}, E, 0, 640, 480, {pillarbox4x3}},
    };
    int number = 0;
    for (const Case& c : cases) {
        std::string what = c.format;
        for (const std::string& piece : c.pieces)
            what += " " + piece;
        SCOPED_TRACE(what);
        const ExportComponent* component = FindExportComponentByName(c.format);
        ASSERT_TRUE(component);
        const std::string target = folder.File("out" + std::to_string(number++) + "." + component->extension);
        std::vector<std::tuple<std::string, double, double>> pieces;
        for (const std::string& piece : c.pieces)
            pieces.emplace_back(folder.File(piece), 0.0, -1.0);
        const Exported exported = ExportPieces(c.format, pieces, target);
        ASSERT_TRUE(exported.ok) << "error " << exported.error;
        EXPECT_EQ(exported.video, c.video);
        EXPECT_EQ(DecodeMovie(target).errors, 0);
        auto index = BuildMediaIndex(target);
        ASSERT_TRUE(index);
        EXPECT_EQ(index->rotation, c.rotation);

        auto movie = OpenAsMovie(target);
        ASSERT_TRUE(movie);
        EXPECT_EQ(movie->MovieWidth(), c.width);
        EXPECT_EQ(movie->MovieHeight(), c.height);
        for (size_t i = 0; i < c.pieces.size(); ++i) {
            SCOPED_TRACE("piece " + std::to_string(i));
            const Source& source = sourceNamed(c.pieces[i]);
            movie->SetPosition(double(i) + 0.02); // its first frame
            const auto picture = movie->Picture();
            ASSERT_TRUE(picture);
            ASSERT_EQ(picture->width, c.width);
            ASSERT_EQ(picture->height, c.height);
            const Area& a = c.areas[i];
            auto at = [&](double fx, double fy) {
                return DigitAt(*picture, int((a.x + fx * a.width) * c.width), int((a.y + fy * a.height) * c.height));
            };
            EXPECT_EQ(at(source.lowX, source.lowY), 5);
            EXPECT_EQ(at(1 - source.lowX, 1 - source.lowY), 3);
            // The bars are black; the picture reaches them.
            auto black = [&](double fx, double fy) {
                const uint8_t* p = picture->Pixel(int(fx * c.width), int(fy * c.height));
                return p[0] + p[1] + p[2] < 30;
            };
            if (a.y > 0) {
                EXPECT_TRUE(black(0.5, a.y / 2));
                EXPECT_TRUE(black(0.5, 1 - a.y / 2));
                EXPECT_FALSE(black(0.5, a.y + 0.04));
                EXPECT_FALSE(black(0.5, 1 - a.y - 0.04));
            }
            if (a.x > 0) {
                EXPECT_TRUE(black(a.x / 2, 0.5));
                EXPECT_TRUE(black(1 - a.x / 2, 0.5));
                EXPECT_FALSE(black(a.x + 0.04, 0.5));
                EXPECT_FALSE(black(1 - a.x - 0.04, 0.5));
            }
        }
    }
}

// Image Sequence writes "<name>_00001.png" ... beside the target: a file
// that has one of those names, there before the export or made while it
// runs, is never replaced; the export fails and leaves nothing of its own.
TEST(ExportInterrupted, PicturesNeverReplaceAFile)
{
    TempFolder folder;
    ASSERT_TRUE(MakeMovie(folder.File("a.mp4"), H264Aac(1.0)));
    auto source = OpenAsMovie(folder.File("a.mp4"));
    class Maker : public MovieExporter {
    public:
        std::string makeDuring;
        bool ProgressUpdatePercent(double fraction) override
        {
            if (fraction > 0.5 && !makeDuring.empty()) {
                WriteFile(makeDuring, "mine");
                makeDuring.clear();
            }
            return false;
        }
    };
    for (bool during : {false, true}) {
        SCOPED_TRACE(during ? "made during the export" : "there before");
        fs::create_directory(folder.File("pictures"));
        const std::string mine = folder.File("pictures/clip_00005.png");
        if (!during) {
            ASSERT_TRUE(WriteFile(mine, "mine"));
        }
        const std::string target = folder.File("pictures/clip.png");
        auto movie = CreateMovie(target);
        movie->AppendMovieSegment(*source, 0, 0.4);
        Maker exporter;
        exporter.SetYield([] {});
        exporter.SetProgress(2);
        exporter.makeDuring = during ? mine : "";
        ASSERT_TRUE(exporter.OpenExporter("grex", "appl"));
        EXPECT_FALSE(exporter.ExportToFile(*movie, target));
        EXPECT_EQ(exporter.LastError(), ExportError::kNameTaken);
        EXPECT_EQ(FolderNames(folder.File("pictures")), std::vector<std::string>{"clip_00005.png"});
        EXPECT_EQ(fs::file_size(mine), 4u);
        fs::remove_all(folder.File("pictures"));
    }
}

// The program quits (File > Quit, or SIGTERM or SIGINT through its event
// loop) while an export yields: the export stops and leaves nothing.
TEST(ExportInterrupted, AQuitStopsTheExportAndLeavesNothing)
{
    TempFolder folder;
    ASSERT_TRUE(MakeMovie(folder.File("a.mp4"), H264Aac(2.0)));
    auto source = OpenAsMovie(folder.File("a.mp4"));
    const std::string target = folder.File("out.avi");
    auto movie = CreateMovie(target);
    ASSERT_TRUE(movie);
    movie->AppendMovieSegment(*source, 0.3, 1.5);
    ui::Application app;
    MovieExporter exporter;
    exporter.SetYield([&app] { app.Quit(); });
    ASSERT_TRUE(exporter.OpenExporter("VfW ", "appl"));
    EXPECT_FALSE(exporter.ExportToFile(*movie, target));
    EXPECT_EQ(exporter.LastError(), ExportError::kCancelled);
    EXPECT_EQ(FolderNames(folder.Path()), std::vector<std::string>{"a.mp4"});
}

// The command line's export, started again as a child of the tests below:
// it exports slowly into the folder named by the environment, and ends by
// the signal that stopped it. With CORVANTEL_EXPORT_CHILD_CRASH set it
// crashes halfway instead; with CORVANTEL_EXPORT_CHILD_LINGER set it waits
// once it is asked to stop, for a second signal. It writes AVI, or the
// format of the subtype in CORVANTEL_EXPORT_CHILD_FORMAT.
TEST(ExportInterrupted, Child)
{
    const char* folder = std::getenv("CORVANTEL_EXPORT_CHILD");
    if (!folder)
        GTEST_SKIP() << "runs only as the child of SignalsStopTheCommandLinesExport";
    StopExportsOnSignals();
    class Slow : public MovieExporter {
        bool ProgressUpdatePercent(double fraction) override
        {
            if (fraction > 0 && !told_) {
                std::cout << "exporting" << std::endl;
                told_ = true;
            }
            if (fraction > 0.5 && std::getenv("CORVANTEL_EXPORT_CHILD_CRASH"))
                std::abort();
            if (ExportStopRequested() && std::getenv("CORVANTEL_EXPORT_CHILD_LINGER")) {
                std::cout << "stopping" << std::endl;
                std::this_thread::sleep_for(std::chrono::seconds(20));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            return false;
        }
        bool told_ = false;
    } exporter;
    exporter.SetYield([] {});
    exporter.SetProgress(2);
    const std::string target = std::string(folder) + "/out.avi";
    auto source = OpenAsMovie(std::string(folder) + "/a.mp4");
    auto movie = CreateMovie(target);
    movie->AppendMovieSegment(*source, 0, source->Duration());
    const char* format = std::getenv("CORVANTEL_EXPORT_CHILD_FORMAT");
    exporter.OpenExporter(format ? format : "VfW ", "appl");
    const bool ok = exporter.ExportToFile(*movie, target);
    if (const int signal = ExportStopSignal()) {
        std::signal(signal, SIG_DFL);
        std::raise(signal);
    }
    std::exit(ok ? 0 : 1);
}

// One signal stops the export, which cleans up; a second one, as a double
// Ctrl-C sends, ends the process at once, and still nothing is left: no
// file under the target's name, no temporary file.
TEST(ExportInterrupted, SignalsStopTheCommandLinesExport)
{
    TempFolder folder;
    ASSERT_TRUE(MakeMovie(folder.File("a.mp4"), H264Aac(4.0)));
    struct Case {
        std::vector<int> sent;
        const char* format; // subtype
    };
    for (const auto& [sent, format] : std::vector<Case>{
             {{SIGTERM}, "VfW "}, {{SIGINT}, "VfW "}, {{SIGINT, SIGINT}, "VfW "}, {{SIGTERM, SIGINT}, "VfW "},
             {{SIGINT, SIGINT}, "grex"}}) {
        SCOPED_TRACE(::testing::PrintToString(sent) + " " + format);
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("CORVANTEL_EXPORT_CHILD", QString::fromStdString(folder.Path()));
        env.insert("CORVANTEL_EXPORT_CHILD_FORMAT", format);
        if (sent.size() > 1)
            env.insert("CORVANTEL_EXPORT_CHILD_LINGER", "1");
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=ExportInterrupted.Child"});
        ASSERT_TRUE(child.waitForStarted(10000));
        QByteArray out;
        const auto awaitLine = [&](const char* line) {
            while (!out.contains(line) && child.waitForReadyRead(20000))
                out += child.readAllStandardOutput();
            return out.contains(line);
        };
        ASSERT_TRUE(awaitLine("exporting\n")) << out.toStdString();
        ::kill(pid_t(child.processId()), sent.front());
        if (sent.size() > 1) {
            // The second once the first is being handled: the export is
            // still cleaning up.
            ASSERT_TRUE(awaitLine("stopping\n")) << out.toStdString();
            ::kill(pid_t(child.processId()), sent.back());
        }
        ASSERT_TRUE(child.waitForFinished(20000));
        EXPECT_EQ(child.exitStatus(), QProcess::CrashExit) << "ended by the signal";
        EXPECT_EQ(FolderNames(folder.Path()), std::vector<std::string>{"a.mp4"});
    }
}

// A crash halfway leaves no file under the target's name (its temporary
// file, under a hidden name of its own, is all that can stay).
TEST(ExportInterrupted, ACrashLeavesNothingUnderTheTargetsName)
{
    TempFolder folder;
    ASSERT_TRUE(MakeMovie(folder.File("a.mp4"), H264Aac(4.0)));
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("CORVANTEL_EXPORT_CHILD", QString::fromStdString(folder.Path()));
    env.insert("CORVANTEL_EXPORT_CHILD_CRASH", "1");
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=ExportInterrupted.Child"});
    ASSERT_TRUE(child.waitForStarted(10000));
    ASSERT_TRUE(child.waitForFinished(60000));
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
    for (const std::string& name : FolderNames(folder.Path()))
        EXPECT_TRUE(name == "a.mp4" || name.rfind(".out.avi-", 0) == 0) << name;
}

// Asked to stop when everything is written but the target not yet
// replaced: the export stops, and the target stays as it was.
TEST(ExportInterrupted, AStopBeforeTheRenameKeepsTheTarget)
{
    class Late : public QuietExporter {
        bool ProgressUpdatePercent(double fraction) override { return fraction >= 1.0; }
    };
    TempFolder folder;
    ASSERT_TRUE(MakeMovie(folder.File("a.mp4"), H264Aac(1.0)));
    auto source = OpenAsMovie(folder.File("a.mp4"));
    ASSERT_TRUE(WriteFile(folder.File("out.mp4"), "previous content"));
    auto movie = CreateMovie(folder.File("out.mp4"));
    movie->AppendMovieSegment(*source, 0, 1.0);
    Late exporter;
    exporter.SetProgress(2);
    ASSERT_TRUE(exporter.OpenExporter("mpg4", "appl"));
    EXPECT_FALSE(exporter.ExportToFile(*movie, folder.File("out.mp4")));
    EXPECT_EQ(exporter.LastFailure().Step(), ExportStep::Stopped);
    EXPECT_EQ(ReadFile(folder.File("out.mp4")), "previous content");
    EXPECT_EQ(FolderNames(folder.Path()), (std::vector<std::string>{"a.mp4", "out.mp4"}));
}

} // namespace
