// What libav itself prints on the terminal, and what it says when it
// refuses something.
#pragma once

#include <string>

namespace media {

// libav reports every recoverable oddity of the files it reads; the program
// reports its failures itself, so only libav's errors reach the terminal.
// Process-wide; call it once at start, before any movie opens.
void LogErrorsOnly();

// Collects what libav says at error level on this thread while it lives:
// the reason behind a refusal, which libav gives only as a message (an
// encoder's valid picture sizes, a muxer's "pts < dts"). The messages still
// reach the terminal as before, unless it is Quiet (for attempts made only
// to learn what libav takes). Objects may nest; the innermost collects.
// Lives on the stack of the thread whose calls it listens to.
class LibavMessages {
public:
    enum Mode { Print, Quiet };
    explicit LibavMessages(Mode mode = Print);
    ~LibavMessages();
    LibavMessages(const LibavMessages&) = delete;
    LibavMessages& operator=(const LibavMessages&) = delete;

    // What was said so far: each line a sentence ended by a full stop,
    // one after the other; empty when libav said nothing.
    std::string Text() const;

    // For libav's log callback: a piece of a line, or lines.
    void Add(const char* piece) { said_ += piece; }
    bool Silent() const { return mode_ == Quiet; }

private:
    LibavMessages* outer_;
    Mode mode_;
    std::string said_;
};

} // namespace media
