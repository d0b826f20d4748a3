/*
 * Connects the system's default sound output to an AudioQueue. `create` picks a format, allocates
 * a queue holding one second of sound, and opens a read-only QIODevice over it. A QAudioSink then
 * pulls bytes from that device, getting silence whenever the queue runs short. `started_` decides
 * whether `start` starts the sink afresh or resumes it. `latency` counts the bytes the sink holds
 * but has not played, and `heardTime` subtracts that from the queue's head time.
 */
#include "platform/media/player/SoundOutput.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QMediaDevices>

#include <algorithm>
#include <cstring>

namespace media {

std::unique_ptr<SoundOutput> SoundOutput::create()
{
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull())
        return nullptr;
    QAudioFormat format;
    // A device that reports no usable preferred rate falls back to 48000 Hz.
    format.setSampleRate(device.preferredFormat().sampleRate() > 0 ? device.preferredFormat().sampleRate()
                                                                    : 48000);
    // More channels than two are folded to stereo by the clamp, and a reported zero becomes mono.
    format.setChannelCount(std::clamp(device.preferredFormat().channelCount(), 1, 2));
    format.setSampleFormat(QAudioFormat::Int16);
    if (!device.isFormatSupported(format))
        return nullptr;

    std::unique_ptr<SoundOutput> output(new SoundOutput);
    output->format_ = PlayerAudioFormat{format.sampleRate(), format.channelCount()};
    // bytesForDuration takes microseconds, so the queue holds one second: 48000 Hz stereo Int16
    // gives 48000 × 4 = 192000 bytes.
    output->queue_ = std::make_unique<AudioQueue>(format.bytesForDuration(1000000), format.bytesPerFrame());
    output->feed_ = std::make_unique<Feed>(*output->queue_);
    // The feed is opened before the sink exists, so it is readable by the time `start` hands it
    // over.
    output->feed_->open(QIODevice::ReadOnly);
    output->sink_ = std::make_unique<QAudioSink>(device, format);
    return output;
}

SoundOutput::~SoundOutput()
{
    if (sink_)
        sink_->stop();
}

void SoundOutput::start()
{
    if (!started_) {
        sink_->start(feed_.get());
        started_ = true;
    } else {
        // Resuming keeps whatever the device already buffered; after `flush` clears `started_`,
        // the sink is started again instead.
        sink_->resume();
    }
}

void SoundOutput::pause()
{
    if (started_)
        sink_->suspend();
}

void SoundOutput::flush()
{
    if (started_) {
        sink_->stop();
        started_ = false;
    }
}

double SoundOutput::latency() const
{
    if (!started_)
        return 0;
    // The bytes the sink has taken but not yet played, clamped at zero so the latency never goes
    // negative.
    const qsizetype held = std::max<qsizetype>(0, sink_->bufferSize() - sink_->bytesFree());
    return double(held) / queue_->bytesPerSecond();
}

std::optional<double> SoundOutput::heardTime() const
{
    const auto head = queue_->headTime();
    if (!head)
        return std::nullopt;
    return *head - latency();
}

void SoundOutput::setVolume(double volume)
{
    sink_->setVolume(std::clamp(volume, 0.0, 1.0));
}

qint64 SoundOutput::Feed::bytesAvailable() const
{
    // Always reports 4096 bytes more than the base class, so the sink keeps pulling even while the
    // queue is empty.
    return QIODevice::bytesAvailable() + 4096;
}

qint64 SoundOutput::Feed::readData(char* data, qint64 max)
{
    if (max <= 0)
        return 0;
    const std::size_t got = queue_.read(reinterpret_cast<uint8_t*>(data), std::size_t(max));
    // Any shortfall is zeroed, which is silence for Int16, and the full `max` is always returned.
    if (got < std::size_t(max))
        std::memset(data + got, 0, std::size_t(max) - got);
    return max;
}

} // namespace media
