#pragma once

#include "platform/ui/Control.h"

namespace ui {

// A pair of small arrows that raise Up and Down when pressed.
class UpDownArrows : public Control {
public:
    std::string ClassName() const override { return "UpDownArrows"; }

    Event<void()> Up{this, "Up"};
    Event<void()> Down{this, "Down"};
    virtual void Event_Up() { Up.Raise(); }
    virtual void Event_Down() { Down.Raise(); }

    // Presses an arrow as the mouse does.
    void PressUp();
    void PressDown();

protected:
    QWidget* CreateWidget(QWidget* parent) override;
    void PlaceWidget() override;
};

}  // namespace ui
