#include "platform/media/codec/MemoryReuse.h"

#include <malloc.h>

namespace media {

void KeepFreedMemoryForReuse()
{
    // Fixing the mmap threshold also ends glibc's own raising of it.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 128 << 20);
}

} // namespace media
