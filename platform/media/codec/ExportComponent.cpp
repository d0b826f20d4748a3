/*
 * Builds the export format table once per process. FixedComponents lists the well-known formats
 * with their fixed codes and limits, and CanWrite drops any that lack a muxer or encoder in the
 * linked libraries. BuildComponents then appends one generic row for each remaining file muxer
 * whose default codecs have a non-experimental encoder. Both tables sit in function-local statics
 * and never change after they are built, so the lookups hand out pointers that stay valid for the
 * whole run. A generated row whose readable name is taken gets its short name appended, and its
 * subtype is unique among the generated rows.
 */
#include "platform/media/codec/ExportComponent.h"

#include "platform/media/codec/LibavPtr.h"

extern "C" {
#include <libavutil/log.h>
}

#include <algorithm>
#include <cctype>
#include <set>

namespace media {

namespace {

// Builds rows in the fixed order that WellKnownExportComponents promises. A row stays here even
// when this build cannot write it, because BuildComponents does the filtering.
std::vector<ExportComponent> FixedComponents()
{
    std::vector<ExportComponent> rows;
    // Appends one row and returns a reference to it for the remaining fields. The reference is
    // good only until the next add, since push_back may reallocate rows, so each block finishes
    // its row before the next call.
    auto add = [&](const char* name, const char* sub, const char* maker, const char* ext, const char* muxer,
                   const char* video, const char* audio) -> ExportComponent& {
        ExportComponent c;
        c.name = name;
        // Exactly four bytes are copied, so trailing blanks, as in "VfW " or "M4V ", are part of
        // the code.
        c.subType = std::string(sub, 4);
        c.manufacturer = std::string(maker, 4);
        c.extension = ext;
        c.muxer = muxer;
        c.videoEncoder = video;
        c.audioEncoder = audio;
        rows.push_back(c);
        return rows.back();
    };

    {
        auto& c = add("QuickTime Movie", "MooV", "appl", "mov", "mov", "libx264", "aac");
        c.videoCopy = {"*"};
        c.audioCopy = {"*"};
    }
    {
        auto& c = add("3G", "3gpp", "appl", "3gp", "3gp", "libx264", "aac");
        c.videoCopy = {"h264", "h263", "mpeg4"};
        c.audioCopy = {"aac"};
    }
    add("AIFF", "AIFF", "musi", "aif", "aiff", "", "pcm_s16be").audioCopy = {"pcm_s16be"};
    // Shared by the Apple TV and iPhone rows, which differ only in name: 720p H.264 at main
    // profile, with copying limited to H.264 of the listed profiles and to AAC, and stereo output.
    auto appleTv = [](ExportComponent& c) {
        c.videoProfile = "main";
        c.maxWidth = 1280;
        c.maxHeight = 720;
        c.maxFrameRate = 30;
        c.videoCopy = {"h264"};
        c.copyProfiles = {"baseline", "constrained baseline", "main"};
        c.audioCopy = {"aac"};
        c.audioChannels = 2;
    };
    appleTv(add("Apple TV", "M4VH", "appl", "m4v", "ipod", "libx264", "aac"));
    add("AU", "ULAW", "soun", "mov", "au", "", "pcm_mulaw").audioCopy = {"pcm_mulaw"};
    {
        auto& c = add("AVI", "VfW ", "appl", "avi", "avi", "mpeg4", "libmp3lame");
        c.videoCopy = {"mpeg4"};
        c.audioCopy = {"mp3"};
    }
    {
        // Same muxer and subtype as AVI; the manufacturer code, the extension and the DX50 video
        // tag tell the two apart.
        auto& c = add("DivX", "VfW ", "DARC", "divx", "avi", "mpeg4", "libmp3lame");
        c.videoCopy = {"mpeg4"};
        c.audioCopy = {"mp3"};
        c.codecTag = "DX50";
    }
    {
        auto& c = add("DV Stream", "dvc!", "appl", "dv", "dv", "dvvideo", "pcm_s16le");
        c.fixedDvFrame = true;
        c.audioSampleRate = 48000;
        c.audioChannels = 2;
    }
    add("FLC", "FLC ", "appl", "flc", "flic", "flic", "");
    {
        // Same subtype and muxer as QuickTime Movie, told apart by manufacturer. The rtphint flag
        // is why CanWrite also asks for the rtp muxer.
        auto& c = add("Hinted Movie", "MooV", "hint", "mov", "mov", "libx264", "aac");
        c.movFlags = "rtphint";
        c.videoCopy = {"h264", "mpeg4", "h263"};
        c.audioCopy = {"aac", "mp3"};
    }
    {
        auto& c = add("Image Sequence", "grex", "appl", "png", "image2", "png", "");
        c.imageSequence = true;
        c.pixelFormat = "rgb24";
    }
    appleTv(add("iPhone", "M4VH", "appl", "m4v", "ipod", "libx264", "aac"));
    {
        auto& c = add("iPhone (Cellular)", "iphE", "appl", "3gp", "3gp", "libx264", "aac");
        c.videoProfile = "baseline";
        c.maxWidth = 176;
        c.maxHeight = 144;
        c.maxFrameRate = 15;
        c.videoBitRate = 80000;
        c.audioBitRate = 32000;
        c.audioSampleRate = 22050;
        c.audioChannels = 1;
    }
    {
        auto& c = add("iPod", "M4V ", "appl", "m4v", "ipod", "libx264", "aac");
        c.videoProfile = "baseline";
        c.maxWidth = 640;
        c.maxHeight = 480;
        c.maxFrameRate = 30;
        c.videoCopy = {"h264"};
        c.copyProfiles = {"baseline", "constrained baseline"};
        c.audioCopy = {"aac"};
        c.audioChannels = 2;
    }
    {
        auto& c = add("MPEG-4", "mpg4", "appl", "mp4", "mp4", "libx264", "aac");
        c.videoCopy = {"h264"};
        c.audioCopy = {"aac"};
    }
    add("Wave", "WAVE", "soun", "wav", "wav", "", "pcm_s16le").audioCopy = {"pcm_s16le"};
    {
        auto& c = add("Windows Media", "ASF_", "TELE", "wmv", "asf", "wmv2", "wmav2");
        c.videoCopy = {"wmv2"};
        c.audioCopy = {"wmav2"};
    }
    return rows;
}

bool CanWrite(const ExportComponent& c)
{
    // A row is writable when its muxer and every encoder it names exist in the linked libraries;
    // an empty encoder name needs nothing.
    if (!av_guess_format(c.muxer.c_str(), nullptr, nullptr))
        return false;
    if (!c.videoEncoder.empty() && !avcodec_find_encoder_by_name(c.videoEncoder.c_str()))
        return false;
    if (!c.audioEncoder.empty() && !avcodec_find_encoder_by_name(c.audioEncoder.c_str()))
        return false;
    if (c.movFlags == "rtphint" && !av_guess_format("rtp", nullptr, nullptr))
        return false;
    return true;
}

bool IsDevice(const AVOutputFormat* format)
{
    // A muxer without a private class has no category and counts as a file writer. The range
    // covers libavutil's device categories, output and input, video and audio alike.
    if (!format->priv_class)
        return false;
    const AVClassCategory category = format->priv_class->category;
    return category >= AV_CLASS_CATEGORY_DEVICE_VIDEO_OUTPUT && category <= AV_CLASS_CATEGORY_DEVICE_INPUT;
}

// Muxers that write no playable file of their own: checksums, tests,
// network and segmenting front ends, metadata and pipes.
bool IsPseudoMuxer(const std::string& name)
{
    static const std::set<std::string> pseudo = {
        "null", "crc", "framecrc", "md5", "framemd5", "hash", "framehash", "streamhash", "uncodedframecrc",
        "fifo", "fifo_test", "chromaprint", "hls", "hds", "dash", "smoothstreaming", "segment", "ssegment",
        "stream_segment", "tee", "webm_chunk", "webm_dash_manifest", "ffmetadata", "mkvtimestamp_v2", "rtp",
        "rtp_mpegts", "rtsp", "sap", "image2pipe", "asf_stream", "data", "vc1test", "mpjpeg"};
    if (pseudo.count(name))
        return true;
    // Any name ending in "_pipe", such as "png_pipe"; the length test leaves a bare "_pipe" out.
    return name.size() > 5 && name.compare(name.size() - 5, 5, "_pipe") == 0;
}

std::string SubTypeFor(const std::string& shortName, std::set<std::string>& taken)
{
    // Takes the first four letters or digits of the short name and pads with blanks: "ac3" gives
    // "ac3 " and "matroska" gives "matr".
    std::string base;
    for (char ch : shortName)
        if (std::isalnum(static_cast<unsigned char>(ch)) && base.size() < 4)
            base.push_back(ch);
    while (base.size() < 4)
        base.push_back(' ');
    std::string code = base;
    // On a clash, the tail of the base is replaced by a counter: a second "matr" becomes "mat1",
    // then "mat2", and from ten on "ma10". Only codes already recorded in taken are checked.
    for (int n = 1; taken.count(code); ++n) {
        const std::string digits = std::to_string(n);
        code = base.substr(0, 4 - digits.size()) + digits;
    }
    taken.insert(code);
    return code;
}

std::vector<ExportComponent> BuildComponents()
{
    std::vector<ExportComponent> components;
    std::set<std::string> fixedMuxers;
    // Iterates all fixed rows, not only the writable ones, so a fixed format's muxer never gets a
    // generic row, even when the fixed row is dropped here.
    for (const ExportComponent& c : WellKnownExportComponents()) {
        fixedMuxers.insert(c.muxer);
        if (CanWrite(c))
            components.push_back(c);
    }

    std::set<std::string> takenSubTypes, takenNames;
    for (const ExportComponent& c : components)
        takenNames.insert(c.name);
    // av_muxer_iterate walks the registered muxers through the opaque state in libavformat's
    // order, and that becomes the order of the generated rows.
    void* state = nullptr;
    while (const AVOutputFormat* format = av_muxer_iterate(&state)) {
        const std::string shortName = format->name;
        // Skipped: muxers a fixed row covers, muxers that write no file (AVFMT_NOFILE), devices,
        // pseudo muxers, and names that hold a comma.
        if (fixedMuxers.count(shortName) || (format->flags & AVFMT_NOFILE) || IsDevice(format) ||
            IsPseudoMuxer(shortName) || shortName.find(',') != std::string::npos)
            continue;
        const AVCodec* video = format->video_codec != AV_CODEC_ID_NONE ? avcodec_find_encoder(format->video_codec) : nullptr;
        const AVCodec* audio = format->audio_codec != AV_CODEC_ID_NONE ? avcodec_find_encoder(format->audio_codec) : nullptr;
        // An experimental encoder counts as missing, so a format whose default codecs only have
        // experimental encoders gets no row.
        if (video && (video->capabilities & AV_CODEC_CAP_EXPERIMENTAL))
            video = nullptr;
        if (audio && (audio->capabilities & AV_CODEC_CAP_EXPERIMENTAL))
            audio = nullptr;
        if (!video && !audio)
            continue;

        ExportComponent c;
        c.name = format->long_name && *format->long_name ? format->long_name : shortName;
        if (takenNames.count(c.name))
            c.name += " (" + shortName + ")";
        takenNames.insert(c.name);
        c.subType = SubTypeFor(shortName, takenSubTypes);
        c.manufacturer = "Corv";
        const std::string extensions = format->extensions ? format->extensions : "";
        // Uses the first listed extension, so "mkv,mka" gives "mkv"; with none listed, the short
        // name is used.
        c.extension = extensions.empty() ? shortName : extensions.substr(0, extensions.find(','));
        c.muxer = shortName;
        if (video)
            c.videoEncoder = video->name;
        if (audio)
            c.audioEncoder = audio->name;
        // Generic rows allow copying any codec; whether a stream is accepted is left to the muxer.
        c.videoCopy = {"*"};
        c.audioCopy = {"*"};
        components.push_back(std::move(c));
    }
    return components;
}

} // namespace

const std::vector<ExportComponent>& WellKnownExportComponents()
{
    // Built on the first call, thread-safely as C++ guarantees for local statics, and never
    // modified after that.
    static const std::vector<ExportComponent> components = FixedComponents();
    return components;
}

const std::vector<ExportComponent>& InstalledExportComponents()
{
    static const std::vector<ExportComponent> components = BuildComponents();
    return components;
}

const ExportComponent* FindExportComponent(const std::string& subType, const std::string& manufacturer)
{
    // Linear search in table order. When codes repeat, the earlier row wins, which puts fixed rows
    // ahead of generated ones.
    for (const ExportComponent& c : InstalledExportComponents())
        if (c.subType == subType && c.manufacturer == manufacturer)
            return &c;
    return nullptr;
}

const ExportComponent* FindExportComponentByName(const std::string& name)
{
    for (const ExportComponent& c : InstalledExportComponents())
        if (c.name == name)
            return &c;
    return nullptr;
}

} // namespace media
