#pragma once
#include "platform/media/codec/LibavPtr.h"
#include "platform/media/codec/PictureScaler.h"
#include "platform/media/player/AudioQueue.h"
#include "platform/media/player/FrameQueue.h"

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace media {

struct MediaIndex;

// The sound format a player's output takes: 16-bit interleaved samples.
struct PlayerAudioFormat {
    int sampleRate = 0;
    int channels = 0;
};

// A player's decoder thread. It reads one movie file, decodes its pictures
// and (when given a sound queue) its sound, and hands them to the GUI thread
// through the queues, staying a short way ahead of playback. A seek request
// delivers first the exact picture shown at the requested time (decoded
// forward from the key frame before it), then the pictures after it. A
// scrub request delivers before that, at once, a stand-in marked `interim`:
// the newest picture decoded before the time, at worst the key frame before
// it (decoded on its own, as the frame-threaded decoder holds its first
// pictures back), so that a pointer dragged over a movie with key frames far
// apart keeps showing new pictures; a stand-in that is ready only after the
// pointer moved on is delivered to the newer request as its first stand-in.
// A request the decoder can reach by decoding on from where it is (no key
// frame between) does not go back to a key frame.
//
// Pictures are scaled to the display size the GUI last gave when that is
// smaller than the movie's own, so large movies cost little to show small.
// The decoder owns its libav objects and its thread; the destructor stops
// and joins the thread before anything is freed.
class PlayerDecoder {
public:
    struct Info {
        bool hasVideo = false;
        bool hasAudio = false;
        double origin = 0;         // seconds: stream time of movie time 0
        double duration = 0;       // seconds
        double frameDuration = 0;  // seconds per picture, 0 without video
    };

    // Plays the indexed file: the streams, frame rate, turn and time line
    // its index chose, so that the player shows what every other reader of
    // the file shows. Null when the file does not open or holds neither
    // decodable pictures nor decodable sound. `audio` null leaves the
    // sound out.
    static std::unique_ptr<PlayerDecoder> open(const MediaIndex& index, FrameQueue& video, AudioQueue* audio,
                                               PlayerAudioFormat audioFormat);
    ~PlayerDecoder();
    PlayerDecoder(const PlayerDecoder&) = delete;
    PlayerDecoder& operator=(const PlayerDecoder&) = delete;

    const Info& info() const { return info_; }

    // GUI thread. `serial` is the video queue's serial for this request.
    void seek(double position, uint64_t serial, bool scrub = false);
    void setDisplaySize(int width, int height);
    // Wakes the decoder when its queues have room again; safe to call from
    // any thread, also after the decoder is gone.
    std::function<void()> waker() const;

private:
    struct Request {
        double position;
        uint64_t serial;
        bool scrub;
    };
    // What the GUI thread and the decoder thread share; the queues' listeners
    // hold it too, so it outlives the decoder.
    struct Shared {
        std::mutex mutex;
        std::condition_variable wake;
        std::optional<Request> request;
        int displayWidth = 0;
        int displayHeight = 0;
        bool quit = false;
    };

    PlayerDecoder(FrameQueue& video, AudioQueue* audio, PlayerAudioFormat audioFormat);
    bool openFile(const MediaIndex& index);

    void run();
    bool roomForMore() const;
    void begin(const Request& request);
    void seekFile(double position);
    void step();
    void drain();
    void decodeVideo(const AVPacket* packet);
    void decodeAudio(const AVPacket* packet);
    // A scrub's stand-in from the key frame's packet alone.
    void decodeStandIn(const AVPacket* packet);
    void takeVideoFrame(AVFrame* frame);
    void emitVideo(const AVFrame* frame, bool interim = false);
    // Whether the request in target_ is reached by decoding on from where
    // the decoder is rather than by seeking in the file.
    bool goOnFromHere() const;
    // Movie time of the key frame at or before `position`, from the
    // demuxer's index; nullopt when the index does not say.
    std::optional<double> keyFrameBefore(double position) const;
    void emitAudio(const AVFrame* frame);
    bool prepareResampler(const AVFrame* frame);
    double videoTime(const AVFrame* frame) const;

    FrameQueue& video_;
    AudioQueue* audio_;
    PlayerAudioFormat audioFormat_;
    Info info_;

    InputContextPtr input_;
    int64_t fileSize_ = 0;  // bytes, as the index read them: where a cut-off packet lies
    int videoStream_ = -1;
    int audioStream_ = -1;
    int rotation_ = 0;  // degrees clockwise the pictures turn to stand upright
    CodecContextPtr videoCodec_;
    CodecContextPtr audioCodec_;
    CodecContextPtr standInCodec_;  // one thread; opened at the first scrub
    PictureScaler scaler_;
    SwrContextPtr swr_;
    PacketPtr packet_;
    FramePtr frame_;
    FramePtr latest_;  // newest decoded picture, also the candidate while seeking
    FramePtr standIn_;  // the key frame's picture of a seek under way, empty when none

    // Decoder-thread state.
    uint64_t serial_ = 0;
    double target_ = 0;
    bool seeking_ = false;   // looking for the picture shown at target_
    bool standInDue_ = false;  // a scrub still owes its stand-in picture
    int retries_ = 0;        // earlier seeks tried for a late key frame
    bool trimAudio_ = false; // drop sound before target_
    bool ended_ = false;     // end of file reached and reported
    bool haveLatest_ = false;
    double latestTime_ = 0;
    std::optional<double> seekKey_;  // key frame the last file seek went to, when known

    AVChannelLayout swrInLayout_{};
    int swrInRate_ = 0;
    int swrInFormat_ = -1;

    const std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();

    std::thread thread_;
};

} // namespace media
