/*
 * Writes and reads back test movies through libav, so tests can check a media layer against known
 * content. MakeMovie opens one encoder and stream per wanted track with OpenTrack, writes each
 * frame number into its picture (PaintFrame) and into the loudness of the tone under it
 * (FillTone), and hands both to Drain in time order for the muxer. DecodeMovie decodes a file with
 * its own decoders, reads each picture's number back through FrameNumberOf and keeps the first
 * sound channel as floats. SoundLevelOf and SoundOutOfStep then compare that sound with the
 * numbers; FrameLevel and SoundLevel are the single mappings that both the writing and the reading
 * side use. The remaining helpers cut files into segments, read and write raw bytes, damage files
 * and manage a temporary folder.
 */
#include "support/TestMovies.h"

#include "platform/media/codec/LibavPtr.h"
#include "platform/media/codec/PictureScaler.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/display.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace testmovies {

using namespace media;

namespace {

// One encoder and its output stream; the codec context is owned here, while the stream belongs to
// the output context it was added to.
struct Track {
    CodecContextPtr codec;
    AVStream* stream = nullptr;
};

// Sets the encoder up from the spec, opens it, then adds a stream that copies its parameters;
// false at the first libav step that fails, leaving the track partly filled.
bool OpenTrack(AVFormatContext* output, const std::string& encoderName, const MovieSpec& spec, bool video,
               Track& track)
{
    const AVCodec* encoder = avcodec_find_encoder_by_name(encoderName.c_str());
    if (!encoder)
        return false;
    track.codec.reset(avcodec_alloc_context3(encoder));
    AVCodecContext* c = track.codec.get();
    if (video) {
        c->width = spec.width;
        c->height = spec.height;
        c->time_base = AVRational{1, spec.fps};
        c->framerate = AVRational{spec.fps, 1};
        // Equal gop and keyint_min give key frames at a fixed spacing, e.g. frames 0, 12, 24 for
        // the default GOP of 12.
        c->gop_size = spec.gop;
        c->keyint_min = spec.gop;
        c->max_b_frames = spec.bFrames ? 2 : 0;
        // MJPEG takes full-range pictures (PaintFrame keeps their greys).
        c->pix_fmt = encoderName == "mjpeg" ? AV_PIX_FMT_YUVJ420P : AV_PIX_FMT_YUV420P;
        // Written to the stream too, so the muxer stores the pixel aspect ratio.
        c->sample_aspect_ratio = AVRational{spec.aspectNum, spec.aspectDen};
        c->bit_rate = 400000;
        // The frames differ a lot from one another; no extra key frames.
        av_opt_set_int(c, "sc_threshold", 1000000000, AV_OPT_SEARCH_CHILDREN);
        if (encoderName == "libx264") {
            av_opt_set(c->priv_data, "preset", "veryfast", 0);
            av_opt_set(c->priv_data, "x264-params", "scenecut=0", 0);
            // Bit rate 0 with CRF 18 makes x264 encode for quality instead of the 400 kbit/s set
            // above.
            c->bit_rate = 0;
            av_opt_set(c->priv_data, "crf", "18", 0);
        }
    } else {
        c->sample_rate = spec.sampleRate;
        av_channel_layout_default(&c->ch_layout, spec.channels);
        // The encoder's first listed sample format is taken; an encoder that lists none falls back
        // to interleaved 16-bit.
        c->sample_fmt = encoder->sample_fmts ? encoder->sample_fmts[0] : AV_SAMPLE_FMT_S16;
        // One tick per sample, so sound pts count samples, as FillTone and the editPacket hook
        // expect.
        c->time_base = AVRational{1, spec.sampleRate};
        c->bit_rate = 96000;
    }
    // Containers that want codec headers out of band (such as MP4) need them in extradata, which
    // this flag makes the encoder produce.
    if (output->oformat->flags & AVFMT_GLOBALHEADER)
        c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(c, encoder, nullptr) < 0)
        return false;
    track.stream = avformat_new_stream(output, nullptr);
    if (!track.stream)
        return false;
    // Only a request: avformat_write_header may pick another stream time base, which is why Drain
    // rescales each packet.
    track.stream->time_base = c->time_base;
    track.stream->sample_aspect_ratio = c->sample_aspect_ratio;
    if (video && spec.rotation != 0) {
        auto* matrix = reinterpret_cast<int32_t*>(
            av_stream_new_side_data(track.stream, AV_PKT_DATA_DISPLAYMATRIX, 9 * sizeof(int32_t)));
        if (!matrix)
            return false;
        // libavutil 57 sets the angle clockwise (and reads it back counter-clockwise).
        av_display_rotation_set(matrix, spec.rotation);
    }
    // The stream's codec parameters come from the opened context, so the muxer sees the encoder's
    // extradata.
    return avcodec_parameters_from_context(track.stream->codecpar, c) >= 0;
}

// Sends one frame (nullptr flushes), then writes every packet the encoder has ready; EAGAIN and
// EOF both mean done, so the flush call ends once the encoder is empty.
bool Drain(AVFormatContext* output, Track& track, const AVFrame* frame, const MovieSpec& spec)
{
    if (avcodec_send_frame(track.codec.get(), frame) < 0)
        return false;
    PacketPtr packet = MakePacket();
    for (;;) {
        const int r = avcodec_receive_packet(track.codec.get(), packet.get());
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
            return true;
        if (r < 0)
            return false;
        if (packet->duration <= 0 && track.codec->codec_type == AVMEDIA_TYPE_VIDEO)
            packet->duration = 1; // one frame: the MP4 muxer needs it for the last sample
        // The hook sees the packet's times in encoder units, before rescaling; a refused packet is
        // dropped without being written.
        if (spec.editPacket && !spec.editPacket(*packet, track.codec->codec_type == AVMEDIA_TYPE_VIDEO)) {
            av_packet_unref(packet.get());
            continue;
        }
        av_packet_rescale_ts(packet.get(), track.codec->time_base, track.stream->time_base);
        packet->stream_index = track.stream->index;
        if (av_interleaved_write_frame(output, packet.get()) < 0)
            return false;
    }
}

// Left half of the luma plane gets the low base-16 digit of the number, right half the high digit;
// numbers wrap at 256. E.g. 37 gives low digit 5 (level 81) and high digit 2 (level 42).
void PaintFrame(AVFrame* frame, int number)
{
    av_frame_make_writable(frame);
    // Video levels; a full-range picture holds the same greys.
    const bool fullRange = frame->format == AV_PIX_FMT_YUVJ420P;
    const auto level = [&](int digit) {
        // For full range the video level is stretched: digit 15 is level 211, and (211 - 16) * 255
        // / 219 = 195 * 1.164 gives 227.
        return fullRange ? int(std::lround((FrameLevel(digit) - 16) * 255.0 / 219.0)) : FrameLevel(digit);
    };
    const int low = level(number % 16), high = level((number / 16) % 16);
    for (int y = 0; y < frame->height; ++y)
        for (int x = 0; x < frame->width; ++x)
            frame->data[0][y * frame->linesize[0] + x] = uint8_t(x < frame->width / 2 ? low : high);
    // Chroma planes are half size, rounded up for odd sizes, and set to 128 so the picture stays
    // grey.
    for (int p = 1; p < 3; ++p)
        for (int y = 0; y < (frame->height + 1) / 2; ++y)
            for (int x = 0; x < (frame->width + 1) / 2; ++x)
                frame->data[p][y * frame->linesize[p] + x] = 128;
}

// Peak amplitude for loudness steps 0 .. 5, from 0.04 up to 0.39; SoundLevelOf inverts this.
double Amplitude(int level) { return 0.04 + 0.07 * level; }

// Fills the frame with a 1 kHz sine starting at sample firstSample, each sample's loudness taken
// from the frame number playing at that moment.
void FillTone(AVFrame* frame, int64_t firstSample, const MovieSpec& spec)
{
    av_frame_make_writable(frame);
    const int channels = frame->ch_layout.nb_channels;
    const int rate = spec.sampleRate;
    for (int i = 0; i < frame->nb_samples; ++i) {
        const int64_t at = firstSample + i;
        // Frame under a sample: at 44100 Hz and 25 fps, sample 22050 gives 22050 * 25 / 44100 =
        // 12.5, so frame 12 after firstFrame.
        const int number = spec.firstFrame + int(at * spec.fps / rate);
        const double v = Amplitude(SoundLevel(number)) * std::sin(2 * M_PI * 1000.0 * double(at) / rate);
        for (int ch = 0; ch < channels; ++ch) {
            switch (frame->format) {
            case AV_SAMPLE_FMT_FLTP: reinterpret_cast<float*>(frame->data[ch])[i] = float(v); break;
            case AV_SAMPLE_FMT_S16P: reinterpret_cast<int16_t*>(frame->data[ch])[i] = int16_t(v * 32767); break;
            case AV_SAMPLE_FMT_S16: reinterpret_cast<int16_t*>(frame->data[0])[i * channels + ch] = int16_t(v * 32767); break;
            case AV_SAMPLE_FMT_S32P: reinterpret_cast<int32_t*>(frame->data[ch])[i] = int32_t(v * 2147483647.0); break;
            case AV_SAMPLE_FMT_FLT: reinterpret_cast<float*>(frame->data[0])[i * channels + ch] = float(v); break;
            // Other sample formats leave the buffer as it is, so the tone is silent or stale for
            // them.
            default: break;
            }
        }
    }
}

} // namespace

namespace {
// libav's messages would bury the test output.
const bool quiet = [] {
    // Runs at static initialisation, before main and before any test uses libav.
    av_log_set_level(AV_LOG_ERROR);
    return true;
}();
} // namespace

// Digits 0 .. 15 map to 16, 29, ..., 211, inside video range and 13 levels apart, so lossy coding
// has room to drift.
int FrameLevel(int digit) { return 16 + digit * 13; }

int SoundLevel(int frame)
{
    // The double modulo keeps negative frames in 0 .. 9: frame -1 gives phase 9 and level 1, so
    // SoundOutOfStep may ask about frame n - 1 of frame 0.
    const int phase = ((frame % 10) + 10) % 10; // up 0 .. 5, then down again
    return phase <= 5 ? phase : 10 - phase;
}

// Times are in seconds of the picture clock; they are shifted by soundStart to index the decoded
// samples.
int SoundLevelOf(const DecodedMovie& movie, double from, double to)
{
    if (movie.sampleRate <= 0)
        return -1;
    from -= movie.soundStart;
    to -= movie.soundStart;
    const int64_t a = std::max<int64_t>(0, std::llround(from * movie.sampleRate));
    const int64_t b = std::min<int64_t>(int64_t(movie.sound.size()), std::llround(to * movie.sampleRate));
    // Windows shorter than 5 ms (220 samples at 44100 Hz) or empty after clamping give -1.
    if (b - a < movie.sampleRate / 200)
        return -1;
    double sum = 0;
    for (int64_t i = a; i < b; ++i)
        sum += double(movie.sound[size_t(i)]) * movie.sound[size_t(i)];
    // RMS times the square root of 2 is a sine's peak: level 3 has peak 0.25, RMS 0.177, back to
    // 0.25 and (0.25 - 0.04) / 0.07 = 3.
    const double amplitude = std::sqrt(sum / double(b - a)) * std::sqrt(2.0);
    const int level = int(std::lround((amplitude - 0.04) / 0.07));
    // Loudness outside steps 0 .. 5, such as silence (level -1) or clipping, is reported as none.
    return level >= 0 && level < 6 ? level : -1;
}

// Reads a pixel of a decoded full-range RGBA picture, averages its channels to a grey and maps
// that back to a digit.
int DigitAt(const media::RgbaImage& image, int x, int y)
{
    if (x < 0 || y < 0 || x >= image.width || y >= image.height)
        return -1;
    const uint8_t* p = image.Pixel(x, y);
    const double grey = (p[0] + p[1] + p[2]) / 3.0;
    const double level = 16 + grey * 219.0 / 255.0; // full-range RGB back to video levels
    const int d = int(std::lround((level - 16) / 13.0));
    // Accepts only greys within 5 levels of a digit's level (half of the 13-level step minus a
    // margin). E.g. grey 227 gives level 210.95, digit 15, off by 0.05.
    return (std::abs(level - FrameLevel(d)) <= 5 && d >= 0 && d < 16) ? d : -1;
}

// Listens to the middle half of each picture's span, away from its edges, and reports pictures
// whose sound level lies outside the range of their own frame and its two neighbours.
std::string SoundOutOfStep(const DecodedMovie& movie, const std::vector<bool>& withSound, double frameSeconds)
{
    std::string late;
    for (size_t i = 0; i < movie.frames.size() && i < movie.frameTimes.size(); ++i) {
        if (i < withSound.size() && !withSound[i])
            continue;
        const double t = movie.frameTimes[i];
        // The span of a picture is the gap to the next picture's time; the last picture uses
        // frameSeconds.
        const double d = i + 1 < movie.frameTimes.size() ? movie.frameTimes[i + 1] - t : frameSeconds;
        const int heard = SoundLevelOf(movie, t + d / 4, t + 3 * d / 4);
        const int n = movie.frames[i];
        const int low = std::min({SoundLevel(n - 1), SoundLevel(n), SoundLevel(n + 1)});
        const int high = std::max({SoundLevel(n - 1), SoundLevel(n), SoundLevel(n + 1)});
        // A window with no level (-1) always falls below low, which is at least 0, so it is
        // reported.
        if (heard < low || heard > high)
            late += " frame " + std::to_string(i) + " (#" + std::to_string(n) + " heard " + std::to_string(heard) + ")";
    }
    return late;
}

int FrameNumberOf(const media::RgbaImage& image)
{
    if (image.width < 4 || image.height < 2)
        return -1;
    // Samples the centres of the two halves, away from the edge where chroma and block coding blur
    // them.
    const int low = DigitAt(image, image.width / 4, image.height / 2);
    const int high = DigitAt(image, image.width * 3 / 4, image.height / 2);
    return low < 0 || high < 0 ? -1 : high * 16 + low;
}

// A track is added only if its encoder name is set; every libav failure returns false, leaving a
// partial file behind.
bool MakeMovie(const std::string& path, const MovieSpec& spec)
{
    AVFormatContext* raw = nullptr;
    if (avformat_alloc_output_context2(&raw, nullptr, spec.container.c_str(), path.c_str()) < 0)
        return false;
    OutputContextPtr output(raw);
    Track video, audio;
    if (!spec.videoEncoder.empty() && !OpenTrack(output.get(), spec.videoEncoder, spec, true, video))
        return false;
    if (!spec.audioEncoder.empty() && !OpenTrack(output.get(), spec.audioEncoder, spec, false, audio))
        return false;
    if (avio_open(&output->pb, path.c_str(), AVIO_FLAG_WRITE) < 0)
        return false;
    // The AVI muxer's own shift for the MP3 encoder's negative start
    // moves every video frame after the first by one frame; keep the
    // encoders' times as they are.
    AVDictionary* options = nullptr;
    av_dict_set(&options, "avoid_negative_ts", "disabled", 0);
    if (!spec.movFlags.empty())
        av_dict_set(&options, "movflags", spec.movFlags.c_str(), 0);
    const int header = avformat_write_header(output.get(), &options);
    av_dict_free(&options);
    if (header < 0)
        return false;

    // Counts are rounded: 2 s at 25 fps is 50 pictures, and at 44100 Hz it is 88200 samples.
    const int64_t frames = std::llround(spec.seconds * spec.fps);
    const int64_t samples = std::llround(spec.seconds * spec.sampleRate);
    FramePtr picture, sound;
    if (video.codec) {
        picture = MakeFrame();
        picture->format = video.codec->pix_fmt;
        picture->width = spec.width;
        picture->height = spec.height;
        av_frame_get_buffer(picture.get(), 0);
    }
    if (audio.codec) {
        sound = MakeFrame();
        sound->format = audio.codec->sample_fmt;
        av_channel_layout_copy(&sound->ch_layout, &audio.codec->ch_layout);
        sound->sample_rate = spec.sampleRate;
        // Encoders that take any frame size report 0, and 1024 samples are sent per call for them.
        sound->nb_samples = audio.codec->frame_size > 0 ? audio.codec->frame_size : 1024;
        av_frame_get_buffer(sound.get(), 0);
    }
    // Interleave by time: whichever stream is behind gets the next frame.
    int64_t frame = 0, sample = 0;
    for (;;) {
        const bool videoLeft = video.codec && frame < frames;
        const bool audioLeft = audio.codec && sample < samples;
        if (!videoLeft && !audioLeft)
            break;
        // Ties go to video; at 25 fps and 1024-sample AAC frames, picture 1 (0.040 s) waits until
        // after the sound frame that starts at 0.023 s.
        const bool takeVideo =
            videoLeft && (!audioLeft || double(frame) / spec.fps <= double(sample) / spec.sampleRate);
        if (takeVideo) {
            PaintFrame(picture.get(), spec.firstFrame + int(frame));
            picture->pts = frame++;
            if (!Drain(output.get(), video, picture.get(), spec))
                return false;
        } else {
            const int n = int(std::min<int64_t>(sound->nb_samples, samples - sample));
            const int caps = audio.codec->codec->capabilities;
            // The final sound frame is cut to the samples left only if the encoder accepts a short
            // or variable frame; otherwise a full frame of tone is sent, while the sample counter
            // still stops at the total.
            if (n < sound->nb_samples && (caps & (AV_CODEC_CAP_VARIABLE_FRAME_SIZE | AV_CODEC_CAP_SMALL_LAST_FRAME)))
                sound->nb_samples = n;
            FillTone(sound.get(), sample, spec);
            sound->pts = sample;
            sample += n;
            if (!Drain(output.get(), audio, sound.get(), spec))
                return false;
        }
    }
    // Flushes each encoder with a null frame so its delayed packets (B-frames, encoder lookahead)
    // are written before the trailer.
    if ((video.codec && !Drain(output.get(), video, nullptr, spec)) || (audio.codec && !Drain(output.get(), audio, nullptr, spec)))
        return false;
    return av_write_trailer(output.get()) >= 0;
}

// Fields stay at their defaults on failure; opened is set once the streams are probed, even if no
// decoder then opens.
DecodedMovie DecodeMovie(const std::string& path)
{
    DecodedMovie result;
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, path.c_str(), nullptr, nullptr) < 0)
        return result;
    InputContextPtr input(raw);
    if (avformat_find_stream_info(input.get(), nullptr) < 0)
        return result;
    result.opened = true;
    const int videoIndex = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const int audioIndex = av_find_best_stream(input.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    auto open = [&](int index) {
        CodecContextPtr codec;
        if (index < 0)
            return codec;
        const AVCodecParameters* par = input->streams[index]->codecpar;
        const AVCodec* decoder = avcodec_find_decoder(par->codec_id);
        codec.reset(avcodec_alloc_context3(decoder));
        avcodec_parameters_to_context(codec.get(), par);
        codec->pkt_timebase = input->streams[index]->time_base;
        // An encoder that fails to open leaves the codec empty, so that stream's packets are
        // skipped later.
        if (avcodec_open2(codec.get(), decoder, nullptr) < 0)
            codec.reset();
        return codec;
    };
    CodecContextPtr video = open(videoIndex), audio = open(audioIndex);
    if (video) {
        result.videoCodec = avcodec_get_name(video->codec_id);
        result.width = video->width;
        result.height = video->height;
    }
    if (audio) {
        result.audioCodec = avcodec_get_name(audio->codec_id);
        result.sampleRate = audio->sample_rate;
        result.channels = audio->ch_layout.nb_channels;
    }
    PictureScaler scaler;
    SwrContextPtr resampler;
    int64_t samples = 0;
    double soundStart = 0;
    int64_t firstPts = AV_NOPTS_VALUE, lastEnd = AV_NOPTS_VALUE;
    FramePtr frame = MakeFrame();
    // Takes every frame the decoder has ready after each send; decode errors are counted, not
    // fatal.
    auto receive = [&](AVCodecContext* codec, bool isVideo) {
        for (;;) {
            const int r = avcodec_receive_frame(codec, frame.get());
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
                return;
            if (r < 0) {
                ++result.errors;
                return;
            }
            if (frame->decode_error_flags || (frame->flags & AV_FRAME_FLAG_CORRUPT))
                ++result.errors;
            if (isVideo) {
                const AVFrame* picture =
                    scaler.Scale(*frame, frame->width, frame->height, AV_PIX_FMT_RGBA, SWS_POINT);
                // A picture that cannot be converted still adds an entry, so frames and frameTimes
                // keep the same length.
                result.frames.push_back(picture ? FrameNumberOf(CopyRgbaImage(*picture)) : -1);
                const AVRational tb = input->streams[videoIndex]->time_base;
                int64_t pts = frame->best_effort_timestamp;
                // Pictures a file gives no time (the last ones of AVI with
                // B-frames) follow the one before by a frame.
                if (pts == AV_NOPTS_VALUE && lastEnd != AV_NOPTS_VALUE)
                    pts = lastEnd;
                if (firstPts == AV_NOPTS_VALUE)
                    firstPts = pts;
                // Times are relative to the first decoded picture, which is presentation order
                // since decoders return frames in that order.
                result.frameTimes.push_back((pts - firstPts) * av_q2d(tb));
                lastEnd = pts + (frame->pkt_duration > 0 ? frame->pkt_duration : 0);
                if (frame->pkt_duration <= 0 && result.frameTimes.size() > 1)
                    lastEnd = pts + int64_t((result.frameTimes.back() - result.frameTimes[result.frameTimes.size() - 2]) / av_q2d(tb) + 0.5);
            } else {
                if (samples == 0 && frame->best_effort_timestamp != AV_NOPTS_VALUE)
                    soundStart = frame->best_effort_timestamp * av_q2d(input->streams[audioIndex]->time_base);
                samples += frame->nb_samples;
                if (!resampler) {
                    // The first channel, as floats.
                    SwrContext* swr = nullptr;
                    // Converts to planar float at the same rate and layout, so each channel lands
                    // in its own plane and only plane 0 is kept.
                    swr_alloc_set_opts2(&swr, &frame->ch_layout, AV_SAMPLE_FMT_FLTP, frame->sample_rate,
                                        &frame->ch_layout, AVSampleFormat(frame->format), frame->sample_rate, 0,
                                        nullptr);
                    resampler.reset(swr);
                    swr_init(swr);
                }
                const int channelCount = frame->ch_layout.nb_channels;
                // 64 samples of slack over the input size leave room for output the resampler may
                // hold back.
                std::vector<std::vector<float>> planes(size_t(channelCount),
                                                       std::vector<float>(size_t(frame->nb_samples) + 64));
                std::vector<uint8_t*> out;
                for (auto& plane : planes)
                    out.push_back(reinterpret_cast<uint8_t*>(plane.data()));
                std::vector<float>& mixed = planes[0];
                const int made = swr_convert(resampler.get(), out.data(), int(mixed.size()),
                                             const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
                if (made > 0)
                    result.sound.insert(result.sound.end(), mixed.begin(), mixed.begin() + made);
            }
            av_frame_unref(frame.get());
        }
    };
    PacketPtr packet = MakePacket();
    while (av_read_frame(input.get(), packet.get()) >= 0) {
        AVCodecContext* codec = packet->stream_index == videoIndex ? video.get()
                                : packet->stream_index == audioIndex ? audio.get() : nullptr;
        if (codec) {
            if (avcodec_send_packet(codec, packet.get()) < 0)
                ++result.errors;
            receive(codec, codec == video.get());
        }
        av_packet_unref(packet.get());
    }
    // A null packet puts each decoder in draining mode, and receive then collects its remaining
    // frames.
    for (AVCodecContext* codec : {video.get(), audio.get()})
        if (codec) {
            avcodec_send_packet(codec, nullptr);
            receive(codec, codec == video.get());
        }
    if (video && firstPts != AV_NOPTS_VALUE)
        result.videoDuration = (lastEnd - firstPts) * av_q2d(input->streams[videoIndex]->time_base);
    if (audio && result.sampleRate > 0)
        result.audioDuration = double(samples) / result.sampleRate;
    if (video && firstPts != AV_NOPTS_VALUE)
        result.soundStart = soundStart - firstPts * av_q2d(input->streams[videoIndex]->time_base);
    return result;
}

// Defaults are the H.264, AAC and MP4 preset, so only the length changes.
MovieSpec H264Aac(double seconds)
{
    MovieSpec spec;
    spec.seconds = seconds;
    return spec;
}

MovieSpec Mpeg4Mp3(double seconds)
{
    MovieSpec spec;
    spec.container = "avi";
    spec.videoEncoder = "mpeg4";
    spec.audioEncoder = "libmp3lame";
    spec.fps = 10;
    spec.gop = 12;
    spec.seconds = seconds;
    return spec;
}

MovieSpec VideoOnly(double seconds)
{
    MovieSpec spec;
    spec.audioEncoder.clear();
    spec.seconds = seconds;
    return spec;
}

MovieSpec AudioOnly(double seconds)
{
    MovieSpec spec;
    spec.videoEncoder.clear();
    spec.container = "mp4";
    spec.seconds = seconds;
    return spec;
}

MovieSpec Vp9Opus(double seconds)
{
    MovieSpec spec = H264Aac(seconds);
    spec.container = "webm";
    spec.videoEncoder = "libvpx-vp9";
    spec.audioEncoder = "libopus";
    // The Opus encoder does not accept 44100 Hz, whereas 48 kHz is one of its rates.
    spec.sampleRate = 48000;
    return spec;
}

MovieSpec Fragmented(double seconds)
{
    MovieSpec spec = H264Aac(seconds);
    // A fragment starts at each key frame and the moov box carries no samples.
    spec.movFlags = "frag_keyframe+empty_moov";
    return spec;
}

// Copies packets as they are into FFmpeg's segment muxer, which cuts them into numbered files;
// nothing is re-encoded.
std::vector<std::string> SegmentWithFFmpeg(const std::string& path, double seconds, const std::string& prefix,
                                           const std::string& extension)
{
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, path.c_str(), nullptr, nullptr) < 0)
        return {};
    InputContextPtr input(raw);
    if (avformat_find_stream_info(raw, nullptr) < 0)
        return {};
    const std::string pattern = prefix + "%03d." + extension;
    AVFormatContext* rawOut = nullptr;
    if (avformat_alloc_output_context2(&rawOut, nullptr, "segment", pattern.c_str()) < 0)
        return {};
    OutputContextPtr output(rawOut);
    for (unsigned i = 0; i < raw->nb_streams; ++i) {
        AVStream* stream = avformat_new_stream(rawOut, nullptr);
        if (!stream || avcodec_parameters_copy(stream->codecpar, raw->streams[i]->codecpar) < 0)
            return {};
        // A zero tag lets each piece's muxer pick the codec tag its container uses, instead of one
        // from the source container.
        stream->codecpar->codec_tag = 0;
        stream->time_base = raw->streams[i]->time_base;
    }
    AVDictionary* options = nullptr;
    // std::to_string writes e.g. "2.000000", a form the muxer's duration option reads.
    av_dict_set(&options, "segment_time", std::to_string(seconds).c_str(), 0);
    av_dict_set(&options, "reset_timestamps", "1", 0);
    const int header = avformat_write_header(rawOut, &options);
    av_dict_free(&options);
    if (header < 0)
        return {};
    PacketPtr packet = MakePacket();
    while (av_read_frame(raw, packet.get()) >= 0) {
        const int index = packet->stream_index;
        // Packets move from the input's time base to the one write_header chose for the matching
        // output stream; index is the same on both sides because streams were added in order.
        av_packet_rescale_ts(packet.get(), raw->streams[index]->time_base, rawOut->streams[index]->time_base);
        if (av_interleaved_write_frame(rawOut, packet.get()) < 0)
            return {};
    }
    if (av_write_trailer(rawOut) < 0)
        return {};
    std::vector<std::string> pieces;
    // Collects the pieces by probing 000, 001, ... until the first missing name; older files left
    // with the same prefix would be counted too.
    for (int n = 0;; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "%03d.", n);
        const std::string piece = prefix + name + extension;
        if (!std::filesystem::exists(piece))
            break;
        pieces.push_back(piece);
    }
    return pieces;
}

bool WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    // True only if opening and writing both worked.
    return bool(out);
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // An unopened stream yields no characters, so an unreadable file gives an empty string.
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<size_t> FragmentTimeTopBytes(const std::string& bytes, uint32_t track)
{
    // Each fragment's header box ("tfhd": size, type, version and flags,
    // track) comes before its decode-time box ("tfdt": size, type, version
    // and flags, time).
    std::vector<size_t> tops;
    // at points at the box type, so the track id is the big-endian word 8 bytes later, after the
    // version and flags; the search resumes 4 bytes on.
    for (size_t at = bytes.find("tfhd"); at != std::string::npos && at + 12 <= bytes.size();
         at = bytes.find("tfhd", at + 4)) {
        const uint32_t id = uint32_t(uint8_t(bytes[at + 8])) << 24 | uint32_t(uint8_t(bytes[at + 9])) << 16 |
                            uint32_t(uint8_t(bytes[at + 10])) << 8 | uint8_t(bytes[at + 11]);
        // The first decode-time box after this header, which belongs to the same fragment.
        const size_t time = bytes.find("tfdt", at);
        // Only version 1 boxes hold a 64-bit time; time + 8 is its first byte, and the 16-byte
        // check covers all of its 8 bytes.
        if (id == track && time != std::string::npos && time + 16 <= bytes.size() && bytes[time + 4] == 1)
            tops.push_back(time + 8);
    }
    return tops;
}

bool MakeDamagedFile(const std::string& path)
{
    // An "ftyp" box, then a box header that claims more than the file holds,
    // then noise.
    std::string bytes("\x00\x00\x00\x18" "ftypisom\x00\x00\x02\x00" "isomiso2", 24);
    bytes += std::string("\x7f\xff\xff\xf0" "moov", 8);
    // The noise is computed, so every run writes the same 4032-byte file.
    for (int i = 0; i < 4000; ++i)
        bytes.push_back(char((i * 7919 + 13) & 0xff));
    return WriteFile(path, bytes);
}

TempFolder::TempFolder()
{
    // mkdtemp replaces the trailing XXXXXX in place and creates the folder; on failure path_ stays
    // empty.
    std::string pattern = (std::filesystem::temp_directory_path() / "corvantel-test-XXXXXX").string();
    if (char* made = mkdtemp(pattern.data()))
        path_ = made;
}

TempFolder::~TempFolder()
{
    std::error_code ignored;
    // Errors while removing are ignored, so a destructor never throws.
    if (!path_.empty())
        std::filesystem::remove_all(path_, ignored);
}

std::vector<std::string> FolderNames(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code ignored;
    // A missing or unreadable folder sets the error code and yields an empty list; "." and ".."
    // are never listed.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace testmovies
