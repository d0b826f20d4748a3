#include "platform/ui/EventLoop.h"

#include <QCoreApplication>

namespace ui {

void YieldToEventLoop()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

} // namespace ui
