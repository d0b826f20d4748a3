// What libav itself prints on the terminal.
#pragma once

namespace media {

// libav reports every recoverable oddity of the files it reads; the program
// reports its failures itself, so only libav's errors reach the terminal.
// Process-wide; call it once at start, before any movie opens.
void LogErrorsOnly();

} // namespace media
