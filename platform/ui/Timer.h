// A timer that raises Action on the event loop: once (mode 1, after which
// the mode is 0 again) or every Period milliseconds (mode 2) until its mode
// is set to 0. A new timer is off (mode 0) with a period of 1000 ms.
#pragma once

#include <functional>
#include <memory>

class QTimer;

namespace ui {

class Timer {
public:
    enum { ModeOff = 0, ModeSingle = 1, ModeMultiple = 2 };

    Timer();
    virtual ~Timer();
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    int Period() const { return period_; }
    // Milliseconds between ticks (at least 1). A running timer starts
    // counting the new period from now.
    void SetPeriod(int milliseconds);
    int Mode() const { return mode_; }
    // 1 or 2 start the timer, counting the period from now; setting the
    // mode it already runs in changes nothing. Any other value stops it and
    // the mode reads 0.
    void SetMode(int mode);

    // Called on every tick by the default Event_Action.
    std::function<void()> Action;

protected:
    // One tick; subclasses handle their ticks here. In mode 1 the mode is
    // already 0 when this runs, so the handler may start the timer again.
    virtual void Event_Action();

private:
    void Fire();

    std::unique_ptr<QTimer> timer_;
    int period_ = 1000;
    int mode_ = ModeOff;
};

} // namespace ui
