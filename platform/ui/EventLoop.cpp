#include "platform/ui/EventLoop.h"

#include "platform/ui/Application.h"
#include "platform/ui/Window.h"

#include <QCoreApplication>

namespace ui {

namespace {
int gDepth = 0;
} // namespace

HandOver::HandOver() { ++gDepth; }

HandOver::~HandOver()
{
    // The windows that closed during the hand-over go at the next turn of
    // the event loop, when the handler that handed over has returned.
    if (--gDepth == 0)
        Window::ScheduleRelease();
}

int HandOver::Depth() { return gDepth; }

void YieldToEventLoop()
{
    if (!QCoreApplication::instance())
        return;
    HandOver handOver;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

bool YieldToEventLoop(const Window& window)
{
    YieldToEventLoop();
    return window.IsOpen() && !window.IsClosing() && !ProgramClosing();
}

bool ProgramClosing()
{
    const Application* app = Application::Instance();
    return app && (app->Quitting() || app->Ended());
}

} // namespace ui
