// The cooperative yield of long loops, and what keeps the code after it
// sound.
//
// A handler that hands control to the event loop (a long loop's yield, a
// modal dialog) may find, when it gets control back, that its window was
// closed or the program quit meanwhile. The framework guarantees that no
// window, control or object a window owns is freed while any hand-over is
// under way: windows closed meanwhile are freed at the first turn of the
// event loop after the outermost hand-over has ended, that is, after the
// handlers on the stack have returned. The code after a hand-over checks
// whether its work may go on (YieldToEventLoop(window) below) and, when not,
// returns without starting anything new.
#pragma once

namespace ui {

class Window;

// Marks a hand-over to the event loop for as long as it lives. The yields
// and the modal dialogs make one; so does any other code of the platform
// that runs events from inside a handler.
class HandOver {
public:
    HandOver();
    ~HandOver();
    HandOver(const HandOver&) = delete;
    HandOver& operator=(const HandOver&) = delete;

    // How many hand-overs are under way on the stack.
    static int Depth();
};

// Handles the events that are waiting (input, painting, timers, network
// replies) and returns without waiting for more. Long loops on the event
// loop's thread call it once per item so the windows stay responsive.
void YieldToEventLoop();

// Yields as above for work done in `window`, then tells whether that work
// may go on: false once the window has closed or is closing, or the program
// is quitting or has ended. The window is still there either way.
bool YieldToEventLoop(const Window& window);

// True once the program has begun to quit or has ended: loops that belong
// to no window stop at it (the quit's own work, writing the preferences,
// does not ask).
bool ProgramClosing();

} // namespace ui
