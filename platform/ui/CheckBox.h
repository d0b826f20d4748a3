// A check box. Assigning Value raises Action, also when it does not change;
// a click raises it once.
#pragma once

#include "platform/ui/Control.h"
#include "platform/ui/TextStyle.h"

class QAbstractButton;

namespace ui {

class CheckBox : public Control {
public:
    std::string ClassName() const override { return "CheckBox"; }

    std::string Caption() const { return caption_; }
    void SetCaption(const std::string& caption);
    bool Value() const;
    virtual void SetValue(bool value);
    void SetTextSize(int size);

    Event<void()> Action{this, "Action"};
    virtual void Event_Action() { Action.Raise(); }

    void Describe(ControlState& state) const override;

protected:
    QWidget* CreateWidget(QWidget* parent) override;
    QAbstractButton* Button() const;

    std::string caption_;
    TextStyle style_;
};

// A radio button. The radio buttons with the same parent (or all those
// placed directly on the window) form one group, of which at most one is
// on: turning one on turns the others off. Assigning Value raises Action of
// the assigned button; a click on a button that is off raises its Action
// once.
class RadioButton : public CheckBox {
public:
    std::string ClassName() const override { return "RadioButton"; }
    void SetValue(bool value) override;

protected:
    QWidget* CreateWidget(QWidget* parent) override;

private:
    void TurnOthersOff();
};

}  // namespace ui
