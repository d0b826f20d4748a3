// Small movies for tests, made through libav in a temporary folder.
//
// Every video frame carries its own number in its picture: the left half of
// the frame is grey level FrameLevel(n % 16), the right half FrameLevel(n /
// 16), so FrameNumberOf() reads the number of a decoded frame back (frames
// 0 .. 255) even after lossy coding. Sound is a 1 kHz tone whose loudness
// steps with the frame number it plays with (SoundLevel(n)), so the sound
// under a picture tells whether the two are in sync.
//
// Usage:
//   TempFolder folder;
//   MovieSpec spec;             // 2 s of 160x120 H.264 at 25 fps, GOP 12, AAC, in MP4
//   spec.seconds = 3;
//   std::string path = folder.File("a.mp4");
//   ASSERT_TRUE(MakeMovie(path, spec));
#pragma once

#include "platform/media/codec/RgbaImage.h"

#include <functional>
#include <string>
#include <vector>

struct AVPacket;

namespace testmovies {

struct MovieSpec {
    std::string container = "mp4";      // libavformat muxer name
    std::string videoEncoder = "libx264"; // empty: no video
    std::string audioEncoder = "aac";   // empty: no sound
    int width = 160;
    int height = 120;
    int fps = 25;
    int gop = 12;          // a key frame every `gop` frames
    bool bFrames = false;  // H.264 and MPEG-4 with reordered B-frames
    double seconds = 2.0;
    int firstFrame = 0;    // number carried by the first frame
    int aspectNum = 1;     // sample (pixel) aspect ratio
    int aspectDen = 1;
    int sampleRate = 44100;
    int channels = 2;
    std::string movFlags;  // the MP4/MOV muxer's "movflags", e.g. "+faststart"
    int rotation = 0;      // display matrix: degrees clockwise the pictures turn to stand upright
    // Called with each encoded packet before it is written, its times in
    // frames (video) or samples (sound); false leaves the packet out.
    std::function<bool(AVPacket& packet, bool video)> editPacket;
};

// Writes the movie; false when libav cannot.
bool MakeMovie(const std::string& path, const MovieSpec& spec);

// Presets used across tests.
MovieSpec H264Aac(double seconds = 2.0);   // MP4: H.264 + AAC, 25 fps
MovieSpec Mpeg4Mp3(double seconds = 2.0);  // AVI: MPEG-4 part 2 + MP3, 10 fps
MovieSpec VideoOnly(double seconds = 2.0); // MP4: H.264 only
MovieSpec AudioOnly(double seconds = 2.0); // M4A (MP4 muxer): AAC only
MovieSpec Vp9Opus(double seconds = 2.0);   // WebM: VP9 + Opus at 48 kHz
MovieSpec Fragmented(double seconds = 2.0); // fragmented MP4: H.264 + AAC, a fragment from each key frame

// The movie cut into pieces of about `seconds` at key frames by FFmpeg's
// segment muxer, as `ffmpeg -c copy -f segment -segment_time S
// -reset_timestamps 1` cuts it: each piece from a key frame, its sound cut
// where the packets fall, with the start offsets and the sound overhangs
// that muxer writes. The pieces' paths ("<prefix>000.<extension>", ...) in
// order; empty when libav cannot.
std::vector<std::string> SegmentWithFFmpeg(const std::string& path, double seconds, const std::string& prefix,
                                           const std::string& extension);

// A file that starts like an MP4 movie but whose structure is garbage.
bool MakeDamagedFile(const std::string& path);
// Writes the bytes as a file.
bool WriteFile(const std::string& path, const std::string& bytes);
// The whole file's bytes, empty when it cannot be read.
std::string ReadFile(const std::string& path);
// In a fragmented MP4's bytes, the top byte of each 64-bit decode time
// ("tfdt" version 1) of the fragments of track `track`, in file order: a
// one-byte change there sends a fragment days or years away.
std::vector<size_t> FragmentTimeTopBytes(const std::string& bytes, uint32_t track);

// What a movie file holds, decoded completely through libav (independent
// of the media layer's own reader).
struct DecodedMovie {
    bool opened = false;
    int errors = 0;          // packets or frames the decoders refused
    std::string videoCodec;  // libavcodec names, empty when absent
    std::string audioCodec;
    int width = 0;
    int height = 0;
    std::vector<int> frames;          // frame number of each picture, presentation order
    std::vector<double> frameTimes;   // seconds from the first picture
    double videoDuration = 0;         // seconds covered by the pictures
    double audioDuration = 0;         // seconds of decoded sound
    int sampleRate = 0;
    int channels = 0;
    std::vector<float> sound;         // decoded sound of the first channel
    double soundStart = 0;            // seconds of its first sample after the first picture
};
DecodedMovie DecodeMovie(const std::string& path);

// The loudness step (0 .. 5, rising and falling by one from frame to frame)
// of the sound that plays with frame n, and the
// step heard in the decoded sound from `from` to `to` seconds (-1: none).
int SoundLevel(int frame);
int SoundLevelOf(const DecodedMovie& movie, double from, double to);

// The pictures whose sound is not that of their own frame or a neighbour's
// (less than one frame apart), as text; empty when every picture i with
// withSound[i] (missing entries: true) hears its own. `frameSeconds` is the
// length of the last picture.
std::string SoundOutOfStep(const DecodedMovie& movie, const std::vector<bool>& withSound, double frameSeconds);

// Grey level used for the digit value 0 .. 15 of a frame number.
int FrameLevel(int digit);
// The frame number carried by a picture, -1 when it carries none.
int FrameNumberOf(const media::RgbaImage& image);
// The digit (0 .. 15) whose grey level a pixel shows, -1 for none: the low
// digit fills the left half of a picture as made, the high digit the right.
int DigitAt(const media::RgbaImage& image, int x, int y);

// A fresh folder under the system's temporary folder, removed with its
// content when the object goes.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// The names in a folder, hidden ones included, sorted.
std::vector<std::string> FolderNames(const std::string& folder);

} // namespace testmovies
