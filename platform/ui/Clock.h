// Time since the program started, as the program reads it: microseconds and
// ticks of 1/60 second. Read through the current Clock, which tests can
// replace with one they move by hand.
#pragma once

#include <cstdint>

namespace ui {

class Clock {
public:
    virtual ~Clock() = default;
    // Microseconds since the program started; never goes backwards.
    virtual std::int64_t Microseconds() = 0;
    // Ticks (1/60 second) since the program started, as a 32-bit count that
    // wraps around after about 414 days. By default derived from
    // Microseconds.
    virtual std::int32_t Ticks();
};

// The steady clock of the machine, counted from the program's start.
Clock& RealClock();
Clock& CurrentClock();
// Puts c in place of the current clock; null restores the real one. The
// caller keeps c alive while it is in place.
void SetClock(Clock* c);

std::int32_t Ticks();
std::int64_t Microseconds();

} // namespace ui
