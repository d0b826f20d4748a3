// Whole seconds since a start, read from the platform's tick counter.
#pragma once

#include <cstdint>

class Stopwatch {
public:
    // Remembers the current tick count as the start.
    void start();
    // Whole seconds since start(). The tick difference is taken in 32-bit
    // arithmetic that wraps, so a counter that rolls over between start and
    // now still gives the time that passed.
    std::int32_t elapsed() const;

private:
    std::int32_t startTime = 0;
};
