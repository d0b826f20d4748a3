/*
 * Wraps a QTimer whose timeout calls Fire. Fire ends single mode before the tick's handler runs
 * and routes the handler through Guarded. SetMode and SetPeriod restart the QTimer whenever the
 * timer is on.
 */
#include "platform/ui/Timer.h"

#include "platform/ui/Dispatch.h"

#include <QTimer>

#include <algorithm>

namespace ui {

Timer::Timer() : timer_(std::make_unique<QTimer>())
{
    timer_->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer_.get(), &QTimer::timeout, [this] { Fire(); });
}

Timer::~Timer() = default;

void Timer::SetPeriod(int milliseconds)
{
    // Periods below 1, zero and negatives included, become 1 ms.
    period_ = std::max(milliseconds, 1);
    if (mode_ != ModeOff)
        timer_->start(period_);
}

void Timer::SetMode(int mode)
{
    if (mode != ModeSingle && mode != ModeMultiple)
        mode = ModeOff;
    if (mode == mode_)
        return;
    mode_ = mode;
    if (mode_ == ModeOff) {
        timer_->stop();
    } else {
        timer_->setSingleShot(mode_ == ModeSingle);
        timer_->start(period_);
    }
}

void Timer::Fire()
{
    if (mode_ == ModeSingle) {
        // The mode is off before the handler runs, so the handler can call SetMode(1) and start
        // the timer again.
        mode_ = ModeOff;
        timer_->stop();
    }
    // A tick comes from the toolkit: an exception of its handler goes to
    // the application's UnhandledException.
    Guarded([this] { Event_Action(); });
}

void Timer::Event_Action()
{
    if (Action)
        Action();
}

} // namespace ui
