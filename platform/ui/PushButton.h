// A push button. Push() runs Action as a click does.
#pragma once

#include "platform/ui/Control.h"
#include "platform/ui/TextStyle.h"

class QPushButton;

namespace ui {

class PushButton : public Control {
public:
    std::string ClassName() const override { return "PushButton"; }

    std::string Caption() const { return caption_; }
    void SetCaption(const std::string& caption);
    // The window's default button: Return presses it.
    bool Default() const;
    void SetDefault(bool on);
    void SetTextSize(int size);
    void SetBold(bool bold);

    // Acts as a click: Action runs before Push returns.
    void Push() { Event_Action(); }

    Event<void()> Action{this, "Action"};
    virtual void Event_Action() { Action.Raise(); }

    void Describe(ControlState& state) const override;

protected:
    QWidget* CreateWidget(QWidget* parent) override;
    QPushButton* Button() const;

    std::string caption_;
    TextStyle style_;
};

// A bevel button: a push button that takes no keyboard focus.
class BevelButton : public PushButton {
public:
    std::string ClassName() const override { return "BevelButton"; }

protected:
    QWidget* CreateWidget(QWidget* parent) override;
};

}  // namespace ui
