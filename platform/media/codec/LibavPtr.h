// Ownership of libav objects: one deleter template and one unique_ptr alias
// per type. Every libav object this layer allocates lives in one of these;
// nothing holds a raw owning pointer.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/dict.h>
#include <libavutil/frame.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <memory>
#include <string>
#include <type_traits>

namespace media {

// Calls Free on the object; Free takes either T* or T** (the libav
// functions that also clear the caller's pointer).
template <typename T, auto Free>
struct LibavDeleter {
    void operator()(T* object) const noexcept
    {
        if (!object)
            return;
        if constexpr (std::is_invocable_v<decltype(Free), T**>)
            Free(&object);
        else
            Free(object);
    }
};

void CloseFileReader(AVIOContext* reader); // FileIo.h

namespace detail {
// An output context owns the file libav opened for it: close the file,
// then free the context. A file of this layer's own (AVFMT_FLAG_CUSTOM_IO)
// is its writer's to close.
inline void FreeOutputContext(AVFormatContext* context)
{
    if (context->oformat && !(context->oformat->flags & AVFMT_NOFILE) && !(context->flags & AVFMT_FLAG_CUSTOM_IO))
        avio_closep(&context->pb);
    avformat_free_context(context);
}
// An input context owns its reader, libav's or this layer's own.
inline void CloseInputContext(AVFormatContext* context)
{
    AVIOContext* own = (context->flags & AVFMT_FLAG_CUSTOM_IO) ? context->pb : nullptr;
    avformat_close_input(&context);
    CloseFileReader(own);
}
} // namespace detail

template <typename T, auto Free>
using LibavPtr = std::unique_ptr<T, LibavDeleter<T, Free>>;

using InputContextPtr = LibavPtr<AVFormatContext, detail::CloseInputContext>;
using OutputContextPtr = LibavPtr<AVFormatContext, detail::FreeOutputContext>;
using CodecContextPtr = LibavPtr<AVCodecContext, avcodec_free_context>;
using FramePtr = LibavPtr<AVFrame, av_frame_free>;
using PacketPtr = LibavPtr<AVPacket, av_packet_free>;
using SwsContextPtr = LibavPtr<SwsContext, sws_freeContext>;
using SwrContextPtr = LibavPtr<SwrContext, swr_free>;
using AudioFifoPtr = LibavPtr<AVAudioFifo, av_audio_fifo_free>;
using CodecParametersPtr = LibavPtr<AVCodecParameters, avcodec_parameters_free>;
using DictionaryPtr = LibavPtr<AVDictionary, av_dict_free>;
using ParserPtr = LibavPtr<AVCodecParserContext, av_parser_close>;

inline FramePtr MakeFrame() { return FramePtr(av_frame_alloc()); }
inline PacketPtr MakePacket() { return PacketPtr(av_packet_alloc()); }

// Sets an entry of an options dictionary, creating the dictionary on the
// first entry.
inline void SetOption(DictionaryPtr& options, const char* key, const std::string& value)
{
    AVDictionary* raw = options.release();
    av_dict_set(&raw, key, value.c_str(), 0);
    options.reset(raw);
}

} // namespace media
