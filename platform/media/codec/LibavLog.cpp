/*
 * libav has one process-wide log callback, which the first LibavMessages installs. Each thread
 * reaches its innermost collector through a thread_local pointer: the constructor pushes the
 * object and the destructor restores the outer one. So collectors must end in reverse order of
 * creation, on their own thread.
 */
#include "platform/media/codec/LibavLog.h"

extern "C" {
#include <libavutil/log.h>
}

#include <cstdarg>
#include <mutex>

namespace media {

namespace {

thread_local LibavMessages* tCollecting = nullptr;

// libav's log callback: the message to the thread's collector, and to the
// default callback (the terminal, at the level set) unless the collector
// is quiet.
void Log(void* context, int level, const char* format, va_list arguments)
{
    if (tCollecting && level <= AV_LOG_ERROR) {
        va_list copy;
        // The arguments are formatted twice, here and by the default callback, so this pass uses a
        // copy.
        va_copy(copy, arguments);
        char line[1024];
        int prefix = 0; // without "[codec @ 0x...]"
        // Lines longer than the buffer are cut at 1023 characters.
        if (av_log_format_line2(context, level, format, copy, line, sizeof line, &prefix) >= 0)
            tCollecting->Add(line);
        va_end(copy);
    }
    if (!(tCollecting && tCollecting->Silent()))
        av_log_default_callback(context, level, format, arguments);
}

} // namespace

void LogErrorsOnly() { av_log_set_level(AV_LOG_ERROR); }

LibavMessages::LibavMessages(Mode mode) : outer_(tCollecting), mode_(mode)
{
    static std::once_flag installed;
    std::call_once(installed, [] { av_log_set_callback(Log); });
    tCollecting = this;
}

LibavMessages::~LibavMessages() { tCollecting = outer_; }

std::string LibavMessages::Text() const
{
    std::string text;
    size_t from = 0;
    // For example, "Invalid size\n  \nbad pts" becomes "Invalid size. bad pts.": blank lines drop
    // out and each line gains a full stop.
    while (from < said_.size()) {
        size_t to = said_.find('\n', from);
        if (to == std::string::npos)
            to = said_.size();
        std::string line = said_.substr(from, to - from);
        while (!line.empty() && (line.back() == ' ' || line.back() == '\r'))
            line.pop_back();
        if (!line.empty()) {
            if (!text.empty())
                text += ' ';
            text += line;
            if (line.back() != '.')
                text += '.';
        }
        from = to + 1;
    }
    return text;
}

} // namespace media
