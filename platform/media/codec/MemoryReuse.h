// How the process keeps the memory the media layer frees. A decoder's
// picture buffers, a demuxer's tables and an export's queues are a few
// hundred kilobytes to a few megabytes each and come and go with every
// source and every piece: by default the C library hands such blocks back
// to the system as they are freed and the next one is faulted in and
// cleared afresh, which made a join of 100 short pieces spend half its time
// in the system. Kept, they are used again; the peak stays what it was.
#pragma once

namespace media {

// Call once at the start of a program, before its first movie. The
// process then keeps blocks of up to 32 MB in its heap when they are freed
// and gives back its heap's free top only past 128 MB.
void KeepFreedMemoryForReuse();

} // namespace media
