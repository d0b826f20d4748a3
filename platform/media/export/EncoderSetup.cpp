#include "platform/media/export/EncoderSetup.h"

#include "platform/media/codec/LibavLog.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

namespace media {

namespace {

int Even(int value) { return std::max(2, value & ~1); }

uint32_t Tag(const std::string& tag) { return MKTAG(tag[0], tag[1], tag[2], tag[3]); }

// A channel layout owned by this object.
struct ChannelLayout {
    AVChannelLayout value{};
    ChannelLayout() = default;
    ChannelLayout(const ChannelLayout&) = delete;
    ChannelLayout& operator=(const ChannelLayout&) = delete;
    ~ChannelLayout() { av_channel_layout_uninit(&value); }
};

// The layout of `channels` channels that the encoder is opened with: the
// source's own when it has that many (5.1 stays 5.1), else the usual one
// of that count; of an encoder that lists its layouts, the listed one
// equal to that, else one of that count. False when the encoder carries
// none of that count, so that sound is mixed down to a count it carries
// (never to fewer channels than the next attempt asks for).
bool ChooseLayout(const AVCodec& encoder, const AVChannelLayout& source, int channels, AVChannelLayout& chosen)
{
    ChannelLayout wanted;
    if (source.nb_channels == channels && source.order != AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_copy(&wanted.value, &source);
    else
        av_channel_layout_default(&wanted.value, channels);
    const AVChannelLayout* pick = &wanted.value;
    if (encoder.ch_layouts) {
        pick = nullptr;
        for (const AVChannelLayout* l = encoder.ch_layouts; l->nb_channels && !pick; ++l)
            if (av_channel_layout_compare(l, &wanted.value) == 0)
                pick = l;
        for (const AVChannelLayout* l = encoder.ch_layouts; l->nb_channels && !pick; ++l)
            if (l->nb_channels == channels)
                pick = l;
        if (!pick)
            return false;
    }
    av_channel_layout_uninit(&chosen);
    return av_channel_layout_copy(&chosen, pick) >= 0;
}

// Sizes a format may be limited to: the CIF family of video telephony,
// the TV sizes and the usual computer and HD ones. Tried when an encoder
// refuses a movie's picture, to tell the user which sizes it takes.
constexpr int kUsualSizes[][2] = {{128, 96},  {176, 144}, {320, 240},  {352, 288},   {640, 480},   {704, 576},
                                  {720, 480}, {720, 576}, {1280, 720}, {1408, 1152}, {1920, 1080}};

// "176 x 144 or 352 x 288"
std::string SizeList(const std::vector<std::pair<int, int>>& sizes)
{
    std::string text;
    for (size_t i = 0; i < sizes.size(); ++i) {
        if (i > 0)
            text += i + 1 == sizes.size() ? " or " : ", ";
        text += std::to_string(sizes[i].first) + " x " + std::to_string(sizes[i].second);
    }
    return text;
}

// "25", "29.97"
std::string Rate(double perSecond)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.5g", perSecond);
    return text;
}

ExportStatus NoEncoder(const std::string& name)
{
    return ExportStatus::Failed(ExportError::kFormatRejected, ExportStep::OpenEncoder,
                                "This build of libav has no " + name + " encoder.");
}

} // namespace

ExportStatus OpenVideoEncoder(const ExportComponent& component, const ExportSettings& settings,
                              const MediaIndex& firstVideo, const AVOutputFormat& format, VideoEncoding& encoding)
{
    const AVCodec* encoder = avcodec_find_encoder_by_name(component.videoEncoder.c_str());
    if (!encoder)
        return NoEncoder(component.videoEncoder);
    const AVCodecParameters& source = *firstVideo.video.parameters;

    // Frame rate: the settings', else the first segment's, within the format's limit.
    AVRational rate = settings.frameRate > 0 ? av_d2q(settings.frameRate, 100000) : firstVideo.frameRate;
    if (component.maxFrameRate > 0 && av_q2d(rate) > component.maxFrameRate + 0.01)
        rate = av_d2q(component.maxFrameRate, 100000);
    if (encoder->supported_framerates)
        rate = encoder->supported_framerates[av_find_nearest_q_idx(rate, encoder->supported_framerates)];

    // Frame size: the settings', else the first segment's standing upright
    // (a turned picture's pixels are turned, their aspect with them);
    // fitted into the format's limits.
    int width = source.width, height = source.height;
    AVRational sar = source.sample_aspect_ratio.num > 0 ? source.sample_aspect_ratio : AVRational{1, 1};
    if (firstVideo.rotation % 180 != 0) {
        std::swap(width, height);
        sar = av_inv_q(sar);
    }
    if (settings.width > 0 && settings.height > 0) {
        width = settings.width;
        height = settings.height;
        sar = AVRational{1, 1};
    }
    if ((component.maxWidth && width > component.maxWidth) || (component.maxHeight && height > component.maxHeight)) {
        const double displayWidth = width * av_q2d(sar);
        const double scale = std::min(component.maxWidth / displayWidth, double(component.maxHeight) / height);
        width = int(displayWidth * scale);
        height = int(height * scale);
        sar = AVRational{1, 1};
    }
    // Pixel formats to try: the format's, else yuv420p when the encoder
    // takes it, then the encoder's own first choice.
    std::vector<AVPixelFormat> formats;
    if (!component.pixelFormat.empty())
        formats.push_back(av_get_pix_fmt(component.pixelFormat.c_str()));
    if (encoder->pix_fmts) {
        for (const AVPixelFormat* f = encoder->pix_fmts; *f != AV_PIX_FMT_NONE; ++f)
            if (*f == AV_PIX_FMT_YUV420P)
                formats.push_back(*f);
        formats.push_back(encoder->pix_fmts[0]);
    } else {
        formats.push_back(AV_PIX_FMT_YUV420P);
    }
    if (component.fixedDvFrame) {
        const bool pal =
            std::abs(av_q2d(rate) - 25) < 0.01 || std::abs(av_q2d(rate) - 50) < 0.01 || source.height == 576;
        width = 720;
        height = pal ? 576 : 480;
        rate = pal ? AVRational{25, 1} : AVRational{30000, 1001};
        sar = pal ? AVRational{16, 15} : AVRational{8, 9};
        formats = {pal ? AV_PIX_FMT_YUV420P : AV_PIX_FMT_YUV411P};
    }
    encoding.frameRate = rate;

    // Opens the encoder with a picture of that size and format: 0, or
    // libav's error code.
    const auto open = [&](int pictureWidth, int pictureHeight, AVPixelFormat pixelFormat) {
        encoding.encoder.reset(avcodec_alloc_context3(encoder));
        AVCodecContext* c = encoding.encoder.get();
        if (!c)
            return AVERROR(ENOMEM);
        c->width = pictureWidth;
        c->height = pictureHeight;
        c->sample_aspect_ratio = sar;
        c->framerate = rate;
        c->time_base = av_inv_q(rate);
        c->pix_fmt = pixelFormat;
        c->thread_count = 0; // every core
        if (!component.imageSequence)
            c->gop_size = std::max(1, int(std::lround(2 * av_q2d(rate))));
        if (component.codecTag.size() == 4)
            c->codec_tag = Tag(component.codecTag);
        const int64_t bitRate =
            settings.videoBitRate > 0 ? int64_t(settings.videoBitRate) * 1000 : component.videoBitRate;
        const int quality = std::clamp(settings.quality, 0, 100);
        DictionaryPtr options;
        if (component.videoEncoder == "libx264") {
            SetOption(options, "preset", "fast");
            if (!component.videoProfile.empty())
                SetOption(options, "profile", component.videoProfile);
            if (bitRate > 0)
                c->bit_rate = bitRate;
            else
                SetOption(options, "crf", std::to_string(std::lround(12 + (100 - quality) * 0.39)));
        } else if (bitRate > 0) {
            c->bit_rate = bitRate;
        } else if (!component.fixedDvFrame && !component.imageSequence) {
            c->flags |= AV_CODEC_FLAG_QSCALE;
            c->global_quality = int(std::lround(FF_QP2LAMBDA * (1 + (100 - quality) * 0.12)));
        }
        if (format.flags & AVFMT_GLOBALHEADER)
            c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        AVDictionary* raw = options.release();
        const int opened = avcodec_open2(c, encoder, &raw);
        options.reset(raw);
        return std::min(opened, 0);
    };
    int refusal = 0;
    std::string said;
    for (AVPixelFormat pixelFormat : formats) {
        const LibavMessages messages;
        refusal = open(Even(width), Even(height), pixelFormat);
        if (refusal == 0)
            return {};
        said = messages.Text();
    }
    // Refused: where the encoder takes some of the usual sizes, the size
    // is what it refuses. The attempts print nothing.
    std::vector<std::pair<int, int>> taken;
    {
        const LibavMessages quiet(LibavMessages::Quiet);
        for (const auto& size : kUsualSizes)
            if (open(size[0], size[1], formats.front()) == 0)
                taken.emplace_back(size[0], size[1]);
    }
    encoding.encoder.reset();
    const std::string size = std::to_string(Even(width)) + " x " + std::to_string(Even(height));
    if (!taken.empty() && !std::count(taken.begin(), taken.end(), std::pair(Even(width), Even(height))))
        return ExportStatus::Failed(ExportError::kFormatRejected, ExportStep::OpenEncoder,
                                    "The encoder refused the picture size " + size + "; this format takes " +
                                        SizeList(taken) + ".",
                                    refusal);
    return ExportStatus::Libav(ExportError::kFormatRejected, ExportStep::OpenEncoder,
                               "The " + component.videoEncoder + " encoder refused the picture (" + size + " at " +
                                   Rate(av_q2d(rate)) + " frames a second)",
                               refusal, said);
}

ExportStatus OpenMatchedH264Encoder(const AVCodecParameters& source, AVRational frameRate, AVRational timeBase,
                                    int setId, const ExportSettings& settings, CodecContextPtr& encoder)
{
    const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
    const char* profile = nullptr;
    switch (source.profile & 0xff) {
    case 66: profile = "baseline"; break;
    case 77: profile = "main"; break;
    case 100: profile = "high"; break;
    case 110: profile = "high10"; break;
    case 122: profile = "high422"; break;
    case 244: profile = "high444"; break;
    default: break;
    }
    if (!codec)
        return NoEncoder("libx264");
    if (!profile)
        return ExportStatus::Failed(ExportError::kFormatRejected, ExportStep::OpenEncoder,
                                    "The source's H.264 profile cannot be matched by the encoder.");
    encoder.reset(avcodec_alloc_context3(codec));
    AVCodecContext* c = encoder.get();
    if (!c)
        return OutOfMemory(ExportStep::OpenEncoder);
    c->width = source.width;
    c->height = source.height;
    c->pix_fmt = AVPixelFormat(source.format);
    c->sample_aspect_ratio = source.sample_aspect_ratio;
    c->color_range = source.color_range;
    c->color_primaries = source.color_primaries;
    c->color_trc = source.color_trc;
    c->colorspace = source.color_space;
    c->chroma_sample_location = source.chroma_location;
    c->framerate = frameRate;
    c->time_base = timeBase;
    if (source.level > 0)
        c->level = source.level;
    c->max_b_frames = 0;
    c->gop_size = 100000; // key frames only where asked for: at the start of each run
    // Runs are short: a few slice threads start quickly and allocate little.
    c->thread_count = 4;
    c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    // The pictures sit among the source's own: at least the quality the
    // settings ask for, and no worse than near-transparent.
    const int quality = std::clamp(settings.quality, 0, 100);
    const long crf = std::min<long>(std::lround(12 + (100 - quality) * 0.39), 18);
    // A split re-encodes around every cut: the fastest preset, with the
    // deblocking filter of the usual ones back on; the CRF keeps the
    // quality (CAVLC costs only size).
    DictionaryPtr options;
    SetOption(options, "preset", "ultrafast");
    // Every picture comes out as soon as it goes in, so that one encoder
    // serves every run of an export: a run's pictures are all written
    // before the copied ones that follow them, and the next run starts
    // with a picture forced to be an IDR.
    SetOption(options, "tune", "zerolatency");
    SetOption(options, "forced-idr", "1");
    SetOption(options, "profile", profile);
    SetOption(options, "crf", std::to_string(crf));
    SetOption(options, "x264-params", "sps-id=" + std::to_string(setId) + ":scenecut=0:deblock=1");
    AVDictionary* raw = options.release();
    const LibavMessages said;
    const int opened = avcodec_open2(c, codec, &raw);
    options.reset(raw);
    if (opened < 0) {
        encoder.reset();
        return ExportStatus::Libav(ExportError::kFormatRejected, ExportStep::OpenEncoder,
                                   "The encoder refused to match the source's H.264 pictures", opened, said.Text());
    }
    return {};
}

ExportStatus OpenSoundEncoder(const ExportComponent& component, const ExportSettings& settings,
                              const MediaIndex& firstAudio, const AVOutputFormat& format, SoundEncoding& encoding)
{
    const AVCodec* encoder = avcodec_find_encoder_by_name(component.audioEncoder.c_str());
    if (!encoder)
        return NoEncoder(component.audioEncoder);
    const AVCodecParameters& source = *firstAudio.audio.parameters;
    const int wantedRate = settings.sampleRate ? settings.sampleRate
                           : (component.audioSampleRate ? component.audioSampleRate : source.sample_rate);
    const int wantedChannels = settings.channels ? settings.channels
                               : (component.audioChannels ? component.audioChannels : source.ch_layout.nb_channels);
    // A fresh context with the encoder's sample format, and the format's
    // global header where it wants one.
    auto prepare = [&](int rate, const AVChannelLayout& layout) {
        encoding.encoder.reset(avcodec_alloc_context3(encoder));
        AVCodecContext* c = encoding.encoder.get();
        if (!c)
            return c;
        if (av_channel_layout_copy(&c->ch_layout, &layout) < 0)
            return static_cast<AVCodecContext*>(nullptr);
        c->sample_rate = rate;
        c->sample_fmt = encoder->sample_fmts ? encoder->sample_fmts[0] : AV_SAMPLE_FMT_S16;
        c->time_base = AVRational{1, rate};
        if (format.flags & AVFMT_GLOBALHEADER)
            c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        return c;
    };
    // The wanted rate and channels first; then what narrower encoders
    // (telephone and game formats) take.
    const std::vector<std::pair<int, int>> attempts = {
        {wantedRate, wantedChannels}, {wantedRate, 2}, {48000, 2}, {44100, 2}, {22050, 1}, {16000, 1}, {8000, 1}};
    int refusal = 0;
    std::string said;
    for (auto [rate, channels] : attempts) {
        if (encoder->supported_samplerates) {
            int best = encoder->supported_samplerates[0];
            for (const int* r = encoder->supported_samplerates; *r; ++r)
                if (std::abs(*r - rate) < std::abs(best - rate))
                    best = *r;
            rate = best;
        }
        ChannelLayout layout;
        if (!ChooseLayout(*encoder, source.ch_layout, channels, layout.value))
            continue; // the encoder carries no layout of that many channels
        AVCodecContext* c = prepare(rate, layout.value);
        if (!c)
            return OutOfMemory(ExportStep::OpenEncoder);
        c->thread_count = 0;
        const AVCodecDescriptor* descriptor = avcodec_descriptor_get(encoder->id);
        const int n = c->ch_layout.nb_channels;
        if (component.audioBitRate)
            c->bit_rate = component.audioBitRate;
        else if (descriptor && (descriptor->props & AV_CODEC_PROP_LOSSY))
            c->bit_rate = 64000 * std::min(2, n) + 32000 * std::max(0, n - 2);
        const LibavMessages messages;
        if (avcodec_open2(c, encoder, nullptr) < 0) {
            // Some encoders choose their own bit rate.
            c = prepare(rate, layout.value);
            if (!c)
                return OutOfMemory(ExportStep::OpenEncoder);
            if (const int opened = avcodec_open2(c, encoder, nullptr); opened < 0) {
                refusal = opened;
                said = messages.Text();
                continue;
            }
        }
        encoding.frameSize = (c->frame_size > 0 && !(encoder->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE))
                                 ? c->frame_size
                                 : 1024;
        return {};
    }
    encoding.encoder.reset();
    return ExportStatus::Libav(ExportError::kFormatRejected, ExportStep::OpenEncoder,
                               "The " + component.audioEncoder + " encoder refused the sound at every rate and " +
                                   "channel count tried (" + std::to_string(wantedRate) + " Hz, " +
                                   std::to_string(wantedChannels) + " channels first)",
                               refusal, said);
}

FramePtr EncoderFrame(const AVCodecContext& encoder, int samples)
{
    FramePtr frame = MakeFrame();
    if (!frame)
        return frame;
    frame->format = encoder.sample_fmt;
    frame->sample_rate = encoder.sample_rate;
    frame->nb_samples = samples;
    if (av_channel_layout_copy(&frame->ch_layout, &encoder.ch_layout) < 0 || av_frame_get_buffer(frame.get(), 0) < 0)
        return nullptr;
    return frame;
}

} // namespace media
