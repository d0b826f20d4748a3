// Turns a widget's mouse events into the MouseDown / MouseDrag / MouseUp /
// MouseEnter / MouseExit events of a control. MouseDrag and MouseUp follow
// only a MouseDown that returned true; the first MouseDrag is at the press
// point, right after that MouseDown, then one for every move while the
// button is held.
#pragma once

#include <functional>

class QEvent;

namespace ui {

class MouseTracking {
public:
    struct Handlers {
        std::function<bool(int, int)> down;
        std::function<void(int, int)> drag;
        std::function<void(int, int)> up;
        std::function<void()> enter;
        std::function<void()> exit;
    };
    // `tracking` is the control's state between a MouseDown that returned
    // true and the release. Returns true when the event was used.
    static bool Deliver(QEvent* event, bool& tracking, const Handlers& handlers);
};

}  // namespace ui
