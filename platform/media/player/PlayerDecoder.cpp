#include "platform/media/player/PlayerDecoder.h"

#include "platform/media/codec/DecoderSetup.h"
#include "platform/media/codec/Rounding.h"
#include "platform/media/source/MediaIndex.h"

#include <algorithm>
#include <chrono>
#include <cmath>

extern "C" {
#include <libavutil/imgutils.h>
}

namespace media {

namespace {

// Pictures queued ahead of playback at most when no sound needs feeding;
// sound is kept about a second ahead.
constexpr double kSoundAhead = 1.0;
constexpr double kSoundHardLimit = 4.0;
// A seek this close ahead of the newest decoded picture decodes forward
// instead of going back to a key frame.
constexpr double kForwardWindow = 1.0;
// Earlier starting points tried when a key frame lands after the target.
constexpr double kRetryBack[] = {1.0, 10.0};

} // namespace

std::unique_ptr<PlayerDecoder> PlayerDecoder::open(const MediaIndex& index, FrameQueue& video, AudioQueue* audio,
                                                   PlayerAudioFormat audioFormat)
{
    if (audioFormat.sampleRate <= 0 || audioFormat.channels <= 0)
        audio = nullptr;
    std::unique_ptr<PlayerDecoder> decoder(new PlayerDecoder(video, audio, audioFormat));
    if (!decoder->openFile(index))
        return nullptr;
    decoder->thread_ = std::thread([d = decoder.get()] { d->run(); });
    return decoder;
}

PlayerDecoder::PlayerDecoder(FrameQueue& video, AudioQueue* audio, PlayerAudioFormat audioFormat)
    : video_(video), audio_(audio), audioFormat_(audioFormat), packet_(MakePacket()),
      frame_(MakeFrame()), latest_(MakeFrame()), standIn_(MakeFrame())
{
}

PlayerDecoder::~PlayerDecoder()
{
    {
        std::lock_guard lock(shared_->mutex);
        shared_->quit = true;
    }
    shared_->wake.notify_all();
    if (thread_.joinable())
        thread_.join();
    av_channel_layout_uninit(&swrInLayout_);
}

bool PlayerDecoder::openFile(const MediaIndex& index)
{
    input_ = OpenMovieFile(index.path);
    fileSize_ = index.fileSize;
    if (!input_ || avformat_find_stream_info(input_.get(), nullptr) < 0)
        return false;

    // The index's streams; the file opens as it did for the index.
    const auto chosen = [&](const IndexedStream& stream) {
        return stream.Present() && stream.stream < int(input_->nb_streams) ? stream.stream : -1;
    };
    videoStream_ = chosen(index.video);
    if (videoStream_ >= 0) {
        videoCodec_ = OpenDecoder(*input_->streams[videoStream_]->codecpar, input_->streams[videoStream_]->time_base);
        if (!videoCodec_)
            videoStream_ = -1;
        else
            rotation_ = index.rotation;
    }
    audioStream_ = chosen(index.audio);
    if (audioStream_ >= 0) {
        auto codec = OpenDecoder(*input_->streams[audioStream_]->codecpar, input_->streams[audioStream_]->time_base);
        if (!codec)
            audioStream_ = -1;
        else if (audio_)
            audioCodec_ = std::move(codec);
    }
    if (videoStream_ < 0 && audioStream_ < 0)
        return false;
    for (unsigned i = 0; i < input_->nb_streams; ++i)
        if (int(i) != videoStream_ && !(int(i) == audioStream_ && audioCodec_))
            input_->streams[i]->discard = AVDISCARD_ALL;

    info_.hasVideo = videoStream_ >= 0;
    info_.hasAudio = audioStream_ >= 0;
    info_.origin = index.origin;
    info_.duration = index.duration;
    if (info_.hasVideo)
        info_.frameDuration = av_q2d(av_inv_q(index.frameRate));
    return true;
}

void PlayerDecoder::seek(double position, uint64_t serial, bool scrub)
{
    {
        std::lock_guard lock(shared_->mutex);
        shared_->request = Request{position, serial, scrub};
    }
    shared_->wake.notify_all();
}

void PlayerDecoder::setDisplaySize(int width, int height)
{
    std::lock_guard lock(shared_->mutex);
    shared_->displayWidth = width;
    shared_->displayHeight = height;
}

std::function<void()> PlayerDecoder::waker() const
{
    return [shared = shared_] {
        { std::lock_guard lock(shared->mutex); }
        shared->wake.notify_all();
    };
}

void PlayerDecoder::run()
{
    std::unique_lock lock(shared_->mutex);
    while (!shared_->quit) {
        if (shared_->request) {
            const Request request = *shared_->request;
            shared_->request.reset();
            lock.unlock();
            begin(request);
            lock.lock();
            continue;
        }
        if (serial_ == 0 || ended_ || !roomForMore()) {
            shared_->wake.wait_for(lock, std::chrono::milliseconds(100));
            continue;
        }
        lock.unlock();
        step();
        lock.lock();
    }
}

bool PlayerDecoder::roomForMore() const
{
    if (seeking_)
        return true;
    const std::size_t cap = video_.capacity();
    const std::size_t frames = info_.hasVideo ? video_.size() : 0;
    const double sound = audioCodec_ ? audio_->bufferedSeconds() : 0;
    if (frames >= 4 * cap || sound >= kSoundHardLimit)
        return false;
    const bool needVideo = info_.hasVideo && frames < cap;
    const bool needSound = audioCodec_ && sound < kSoundAhead;
    return needVideo || needSound;
}

void PlayerDecoder::begin(const Request& request)
{
    serial_ = request.serial;
    target_ = request.position;
    seeking_ = info_.hasVideo;
    standInDue_ = request.scrub && info_.hasVideo;
    retries_ = 0;
    if (goOnFromHere()) {
        // The newest decoded picture, when there is one, is at or before the
        // target: it is the candidate (and a scrub's stand-in), and decoding
        // goes on from where it is.
        if (standInDue_ && (haveLatest_ || standIn_->buf[0])) {
            emitVideo(haveLatest_ ? latest_.get() : standIn_.get(), true);
            standInDue_ = false;
        }
        if (audioCodec_)
            audio_->discardBefore(target_);
        trimAudio_ = true;
        if (ended_) {
            ended_ = false;
            drain();
        }
        return;
    }
    seekFile(target_);
}

bool PlayerDecoder::goOnFromHere() const
{
    constexpr double kSlack = 5e-7;
    if (haveLatest_) {
        if (target_ < latestTime_)
            return false;
        if (target_ - latestTime_ < kForwardWindow)
            return true;
        // Going on costs no more than going back to the key frame before
        // the target when that key frame is not later.
        const auto key = keyFrameBefore(target_);
        return key && *key <= latestTime_ + kSlack;
    }
    // A file seek under way that has not brought a picture yet: a target in
    // the same group of pictures is reached from there. Seeking again would
    // throw that work away, and a pointer moving on would never see one.
    if (!seekKey_ || ended_)
        return false;
    const auto key = keyFrameBefore(target_);
    return key && std::abs(*key - *seekKey_) <= kSlack;
}

std::optional<double> PlayerDecoder::keyFrameBefore(double position) const
{
    if (videoStream_ < 0)
        return std::nullopt;
    AVStream* stream = input_->streams[videoStream_];
    const double timeBase = av_q2d(stream->time_base);
    const int64_t ts = RoundToInt64((position + info_.origin) / timeBase);
    const AVIndexEntry* entry = avformat_index_get_entry_from_timestamp(stream, ts, AVSEEK_FLAG_BACKWARD);
    if (!entry || entry->timestamp == AV_NOPTS_VALUE)
        return std::nullopt;
    return double(entry->timestamp) * timeBase - info_.origin;
}

void PlayerDecoder::seekFile(double position)
{
    seekKey_ = keyFrameBefore(position);
    const int index = videoStream_ >= 0 ? videoStream_ : audioStream_;
    const AVStream* stream = input_->streams[index];
    const int64_t ts = RoundToInt64((position + info_.origin) / av_q2d(stream->time_base));
    if (av_seek_frame(input_.get(), index, ts, AVSEEK_FLAG_BACKWARD) < 0) {
        const int64_t us = RoundToInt64((position + info_.origin) * AV_TIME_BASE);
        avformat_seek_file(input_.get(), -1, INT64_MIN, us, us, 0);
    }
    if (videoCodec_)
        avcodec_flush_buffers(videoCodec_.get());
    if (audioCodec_) {
        avcodec_flush_buffers(audioCodec_.get());
        audio_->clear();
    }
    av_frame_unref(latest_.get());
    av_frame_unref(standIn_.get());
    haveLatest_ = false;
    trimAudio_ = true;
    ended_ = false;
}

void PlayerDecoder::step()
{
    const int result = av_read_frame(input_.get(), packet_.get());
    if (result == AVERROR(EAGAIN))
        return;
    if (result < 0) {
        drain();
        return;
    }
    // What there is of the last packet of a file cut short does not decode.
    const bool cutOff = IsCutOff(*packet_, fileSize_);
    if (!cutOff && packet_->stream_index == videoStream_) {
        if (standInDue_ && !haveLatest_ && (packet_->flags & AV_PKT_FLAG_KEY))
            decodeStandIn(packet_.get());
        decodeVideo(packet_.get());
    } else if (!cutOff && packet_->stream_index == audioStream_ && audioCodec_)
        decodeAudio(packet_.get());
    av_packet_unref(packet_.get());
}

void PlayerDecoder::drain()
{
    if (videoCodec_)
        decodeVideo(nullptr);
    if (audioCodec_)
        decodeAudio(nullptr);
    if (seeking_ && haveLatest_)
        emitVideo(latest_.get());
    seeking_ = false;
    video_.pushEnd(serial_);
    ended_ = true;
}

void PlayerDecoder::decodeVideo(const AVPacket* packet)
{
    // A damaged packet is skipped; the pictures after it still come.
    if (avcodec_send_packet(videoCodec_.get(), packet) < 0 && packet)
        return;
    const uint64_t serial = serial_;
    while (serial == serial_ && avcodec_receive_frame(videoCodec_.get(), frame_.get()) >= 0) {
        takeVideoFrame(frame_.get());
        av_frame_unref(frame_.get());
    }
}

void PlayerDecoder::decodeStandIn(const AVPacket* packet)
{
    // The video decoder's frame threads hold their first picture back until
    // several packets are in; a decoder on this thread alone brings the key
    // frame's picture at once.
    if (!standInCodec_) {
        const AVStream* stream = input_->streams[videoStream_];
        standInCodec_ = OpenDecoder(*stream->codecpar, stream->time_base, 1);
        if (!standInCodec_)
            return;
    }
    avcodec_flush_buffers(standInCodec_.get());
    if (avcodec_send_packet(standInCodec_.get(), packet) < 0)
        return;
    avcodec_send_packet(standInCodec_.get(), nullptr);
    if (avcodec_receive_frame(standInCodec_.get(), frame_.get()) < 0)
        return;
    // A key frame after the target is no stand-in; the seek goes back further.
    if (videoTime(frame_.get()) <= target_ + 5e-7) {
        av_frame_unref(standIn_.get());
        av_frame_ref(standIn_.get(), frame_.get());
        emitVideo(frame_.get(), true);
        standInDue_ = false;
    }
    av_frame_unref(frame_.get());
}

void PlayerDecoder::decodeAudio(const AVPacket* packet)
{
    if (avcodec_send_packet(audioCodec_.get(), packet) < 0 && packet)
        return;
    while (avcodec_receive_frame(audioCodec_.get(), frame_.get()) >= 0) {
        emitAudio(frame_.get());
        av_frame_unref(frame_.get());
    }
}

double PlayerDecoder::videoTime(const AVFrame* frame) const
{
    int64_t ts = frame->best_effort_timestamp;
    if (ts == AV_NOPTS_VALUE)
        ts = frame->pts;
    if (ts == AV_NOPTS_VALUE)
        return haveLatest_ ? latestTime_ + info_.frameDuration : 0;
    return double(ts) * av_q2d(input_->streams[videoStream_]->time_base) - info_.origin;
}

void PlayerDecoder::takeVideoFrame(AVFrame* frame)
{
    const double time = videoTime(frame);
    if (seeking_) {
        // Half a microsecond of slack absorbs the rounding of time stamps.
        if (time <= target_ + 5e-7) {
            av_frame_unref(latest_.get());
            av_frame_ref(latest_.get(), frame);
            haveLatest_ = true;
            latestTime_ = time;
            if (standInDue_) {
                // The first picture on the way (the key frame): shown while
                // the exact one is decoded.
                emitVideo(frame, true);
                standInDue_ = false;
            }
            return;
        }
        if (!haveLatest_) {
            // The key frame found lies after the target: the picture shown
            // at the target belongs to an earlier group; start further back.
            if (target_ > 0 && retries_ < int(std::size(kRetryBack))) {
                seekFile(std::max(0.0, target_ - kRetryBack[retries_++]));
                seeking_ = true;
                return;
            }
        } else {
            emitVideo(latest_.get());
        }
        seeking_ = false;
    }
    emitVideo(frame);
    av_frame_unref(latest_.get());
    av_frame_ref(latest_.get(), frame);
    haveLatest_ = true;
    latestTime_ = time;
}

void PlayerDecoder::emitVideo(const AVFrame* frame, bool interim)
{
    int boxWidth, boxHeight;
    {
        std::lock_guard lock(shared_->mutex);
        boxWidth = shared_->displayWidth;
        boxHeight = shared_->displayHeight;
    }
    const int width = frame->width;
    const int height = frame->height;
    if (width <= 0 || height <= 0)
        return;
    const AVRational sar = frame->sample_aspect_ratio;
    const double pixelAspect = sar.num > 0 && sar.den > 0 ? av_q2d(sar) : 1.0;
    // The painter turns a sideways picture upright; it is shown at the
    // upright aspect.
    const bool sideways = rotation_ % 180 != 0;
    const double decodedAspect = width * pixelAspect / height;
    const double aspect = sideways ? 1 / decodedAspect : decodedAspect;

    // Scale down to the shown size; never up (the painter does that).
    int outWidth = width, outHeight = height;
    if (boxWidth > 0 && boxHeight > 0) {
        double fitWidth = boxWidth, fitHeight = boxWidth / aspect;
        if (fitHeight > boxHeight) {
            fitHeight = boxHeight;
            fitWidth = boxHeight * aspect;
        }
        if (sideways)
            std::swap(fitWidth, fitHeight);
        if (fitWidth < width && fitHeight < height) {
            outWidth = std::max(1, RoundToInt(fitWidth));
            outHeight = std::max(1, RoundToInt(fitHeight));
        }
    }

    SwsContext* sws = scaler_.Prepare(*frame, outWidth, outHeight, AV_PIX_FMT_RGB32, SWS_BILINEAR);
    if (!sws)
        return;
    const int source = frame->colorspace == AVCOL_SPC_BT709 ? SWS_CS_ITU709 : SWS_CS_DEFAULT;
    int* invTable = nullptr;
    int* table = nullptr;
    int srcRange = 0, dstRange = 0, brightness = 0, contrast = 0, saturation = 0;
    if (sws_getColorspaceDetails(sws, &invTable, &srcRange, &table, &dstRange, &brightness, &contrast,
                                 &saturation) >= 0) {
        sws_setColorspaceDetails(sws, sws_getCoefficients(source), frame->color_range == AVCOL_RANGE_JPEG,
                                 table, dstRange, brightness, contrast, saturation);
    }
    const AVFrame* scaled = scaler_.Scale(*frame);
    if (!scaled)
        return;

    auto picture = std::make_shared<VideoFrame>();
    // A reference: the scaler writes its next picture into fresh memory.
    picture->picture.reset(av_frame_clone(scaled));
    if (!picture->picture)
        return;
    picture->time = videoTime(frame);
    picture->width = outWidth;
    picture->height = outHeight;
    picture->stride = picture->picture->linesize[0];
    picture->rotation = rotation_;
    picture->aspect = aspect;
    picture->interim = interim;
    // A stand-in finished after the pointer moved on goes to the newer
    // request, as the nearest picture there is until that one's own comes,
    // rather than to a request the queue no longer takes: while the
    // stand-ins take longer than the pointer's steps (a loaded machine, key
    // frames far apart in a long movie), every one of them still shows.
    uint64_t serial = serial_;
    if (interim) {
        std::lock_guard lock(shared_->mutex);
        if (shared_->request && shared_->request->scrub)
            serial = shared_->request->serial;
    }
    video_.push(serial, std::move(picture));
}

bool PlayerDecoder::prepareResampler(const AVFrame* frame)
{
    if (swr_ && frame->sample_rate == swrInRate_ && frame->format == swrInFormat_ &&
        av_channel_layout_compare(&frame->ch_layout, &swrInLayout_) == 0)
        return true;
    swr_.reset();
    AVChannelLayout out{};
    av_channel_layout_default(&out, audioFormat_.channels);
    SwrContext* swr = nullptr;
    const int made = swr_alloc_set_opts2(&swr, &out, AV_SAMPLE_FMT_S16, audioFormat_.sampleRate,
                                         const_cast<AVChannelLayout*>(&frame->ch_layout), AVSampleFormat(frame->format),
                                         frame->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&out);
    SwrContextPtr owned(swr);
    if (made < 0 || swr_init(owned.get()) < 0)
        return false;
    swr_ = std::move(owned);
    av_channel_layout_uninit(&swrInLayout_);
    av_channel_layout_copy(&swrInLayout_, &frame->ch_layout);
    swrInRate_ = frame->sample_rate;
    swrInFormat_ = frame->format;
    return true;
}

void PlayerDecoder::emitAudio(const AVFrame* frame)
{
    if (frame->nb_samples <= 0 || !prepareResampler(frame))
        return;
    int64_t ts = frame->best_effort_timestamp;
    if (ts == AV_NOPTS_VALUE)
        ts = frame->pts;
    const double time = ts == AV_NOPTS_VALUE
                            ? target_
                            : double(ts) * av_q2d(input_->streams[audioStream_]->time_base) - info_.origin;
    const int channels = audioFormat_.channels;
    const int rate = audioFormat_.sampleRate;
    const int capacity = swr_get_out_samples(swr_.get(), frame->nb_samples);
    if (capacity <= 0)
        return;
    // Sized as libav sizes sample buffers (whole blocks of samples), though
    // the resampler writes no more than `capacity` samples.
    const int room = av_samples_get_buffer_size(nullptr, channels, capacity, AV_SAMPLE_FMT_S16, 0);
    if (room <= 0)
        return;
    std::vector<uint8_t> bytes(static_cast<std::size_t>(room));
    uint8_t* out[1] = {bytes.data()};
    const int samples = swr_convert(swr_.get(), out, capacity,
                                    const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
    if (samples <= 0)
        return;
    bytes.resize(std::size_t(samples) * channels * 2);
    double start = time;
    if (trimAudio_) {
        if (time + double(samples) / rate <= target_)
            return;
        if (time < target_) {
            const std::size_t skip = std::size_t((target_ - time) * rate) * channels * 2;
            bytes.erase(bytes.begin(), bytes.begin() + std::min(skip, bytes.size()));
            start = target_;
        }
        trimAudio_ = false;
    }
    audio_->push(start, std::move(bytes));
}

} // namespace media
