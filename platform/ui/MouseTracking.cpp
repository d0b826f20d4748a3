#include "platform/ui/MouseTracking.h"

#include <QMouseEvent>

namespace ui {

bool MouseTracking::Deliver(QEvent* event, bool& tracking, const Handlers& h)
{
    switch (event->type()) {
    case QEvent::Enter:
        h.enter();
        return false;
    case QEvent::Leave:
        h.exit();
        return false;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        auto* m = static_cast<QMouseEvent*>(event);
        if (m->button() != Qt::LeftButton)
            return false;
        const QPoint p = m->position().toPoint();
        tracking = h.down(p.x(), p.y());
        // The button is held at the press point: the first drag goes with
        // the press, so that a click that never moves still reaches the drag
        // handler (X sends no motion for it).
        if (tracking)
            h.drag(p.x(), p.y());
        return true;
    }
    case QEvent::MouseMove: {
        if (!tracking)
            return false;
        const QPoint p = static_cast<QMouseEvent*>(event)->position().toPoint();
        h.drag(p.x(), p.y());
        return true;
    }
    case QEvent::MouseButtonRelease: {
        if (!tracking)
            return false;
        tracking = false;
        const QPoint p = static_cast<QMouseEvent*>(event)->position().toPoint();
        h.up(p.x(), p.y());
        return true;
    }
    default:
        return false;
    }
}

}  // namespace ui
