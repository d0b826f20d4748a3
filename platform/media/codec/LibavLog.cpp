#include "platform/media/codec/LibavLog.h"

extern "C" {
#include <libavutil/log.h>
}

namespace media {

void LogErrorsOnly() { av_log_set_level(AV_LOG_ERROR); }

} // namespace media
