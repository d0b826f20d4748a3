#pragma once
#include "platform/media/player/AudioQueue.h"
#include "platform/media/player/PlayerDecoder.h"

#include <QIODevice>

#include <memory>

class QAudioSink;

namespace media {

// The system's sound output for one player: a QAudioSink that pulls from the
// player's sound queue. Lives on the GUI thread.
class SoundOutput {
public:
    // Null when the system has no sound output device.
    static std::unique_ptr<SoundOutput> create();
    ~SoundOutput();

    PlayerAudioFormat format() const { return format_; }
    AudioQueue& queue() { return *queue_; }

    void start();  // starts or resumes pulling
    void pause();
    // Drops what the device still holds (after a seek); the next start
    // begins afresh.
    void flush();
    // Seconds of sound the device has taken but not yet played.
    double latency() const;
    // Movie time being heard now; none before any sound was read.
    std::optional<double> heardTime() const;
    void setVolume(double volume);

private:
    // Hands the queue's bytes to the sink, silence while it runs dry.
    class Feed final : public QIODevice {
    public:
        explicit Feed(AudioQueue& queue) : queue_(queue) {}
        bool isSequential() const override { return true; }
        qint64 bytesAvailable() const override;

    protected:
        qint64 readData(char* data, qint64 max) override;
        qint64 writeData(const char*, qint64) override { return -1; }

    private:
        AudioQueue& queue_;
    };

    SoundOutput() = default;

    PlayerAudioFormat format_;
    std::unique_ptr<AudioQueue> queue_;
    std::unique_ptr<Feed> feed_;
    std::unique_ptr<QAudioSink> sink_;
    bool started_ = false;
};

} // namespace media
