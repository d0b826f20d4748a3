/*
 * Builds a plain widget holding two auto-repeating arrow buttons, which are found again by object
 * name. Clicks raise Up or Down through FromUser, and PlaceWidget splits the control's height
 * between the two buttons.
 */
#include "platform/ui/UpDownArrows.h"

#include <QToolButton>

namespace ui {

QWidget* UpDownArrows::CreateWidget(QWidget* parent)
{
    auto* w = new QWidget(parent);
    auto* up = new QToolButton(w);
    auto* down = new QToolButton(w);
    up->setObjectName(QStringLiteral("up"));
    down->setObjectName(QStringLiteral("down"));
    up->setArrowType(Qt::UpArrow);
    down->setArrowType(Qt::DownArrow);
    for (QToolButton* b : {up, down}) {
        // No focus, so pressing an arrow leaves keyboard focus where it was.
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoRepeat(true);
    }
    QObject::connect(up, &QToolButton::clicked, w, [this] { FromUser([this] { Event_Up(); }); });
    QObject::connect(down, &QToolButton::clicked, w, [this] { FromUser([this] { Event_Down(); }); });
    return w;
}

void UpDownArrows::PlaceWidget()
{
    Control::PlaceWidget();
    // With an odd height the lower button gets the extra pixel: a height of 21 gives 10 and 11.
    const int h = Height() / 2;
    Widget()->findChild<QToolButton*>(QStringLiteral("up"))->setGeometry(0, 0, Width(), h);
    Widget()->findChild<QToolButton*>(QStringLiteral("down"))->setGeometry(0, h, Width(), Height() - h);
}

// click() emits clicked, so these take the same path as a mouse press.
void UpDownArrows::PressUp() { Widget()->findChild<QToolButton*>(QStringLiteral("up"))->click(); }
void UpDownArrows::PressDown() { Widget()->findChild<QToolButton*>(QStringLiteral("down"))->click(); }

}  // namespace ui
