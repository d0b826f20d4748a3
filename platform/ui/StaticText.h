// A label: text in a colour, size and style, with an alignment, optionally
// wrapped over several lines; it reports the mouse.
#pragma once

#include "platform/ui/Color.h"
#include "platform/ui/Control.h"
#include "platform/ui/TextStyle.h"

class QLabel;

namespace ui {

enum class TextAlign { Default = 0, Left = 1, Center = 2, Right = 3 };

class StaticText : public Control {
public:
    std::string ClassName() const override { return "StaticText"; }

    std::string Text() const { return text_; }
    void SetText(const std::string& text);
    Color TextColor() const { return color_; }
    void SetTextColor(Color color);
    int TextSize() const { return style_.size; }
    void SetTextSize(int size);
    bool Bold() const { return style_.bold; }
    void SetBold(bool bold);
    bool Underline() const { return style_.underline; }
    void SetUnderline(bool underline);
    TextAlign Alignment() const { return align_; }
    void SetAlignment(TextAlign align);
    bool Multiline() const { return multiline_; }
    void SetMultiline(bool multiline);

    // x and y in the control's coordinates. Returning true from MouseDown
    // sends the following MouseDrag and MouseUp events to this control: a
    // MouseDrag at the press point at once, then one for every move.
    Event<bool(int, int)> MouseDown{this, "MouseDown"};
    Event<void(int, int)> MouseDrag{this, "MouseDrag"};
    Event<void(int, int)> MouseUp{this, "MouseUp"};
    Event<void()> MouseEnter{this, "MouseEnter"};
    Event<void()> MouseExit{this, "MouseExit"};
    virtual bool Event_MouseDown(int x, int y) { return MouseDown.Raise(x, y); }
    virtual void Event_MouseDrag(int x, int y) { MouseDrag.Raise(x, y); }
    virtual void Event_MouseUp(int x, int y) { MouseUp.Raise(x, y); }
    virtual void Event_MouseEnter() { MouseEnter.Raise(); }
    virtual void Event_MouseExit() { MouseExit.Raise(); }

    void Describe(ControlState& state) const override;

protected:
    QWidget* CreateWidget(QWidget* parent) override;
    bool WidgetEvent(QObject* target, QEvent* event) override;

private:
    void ApplyLook();
    QLabel* Label() const;

    std::string text_;
    Color color_{};
    TextStyle style_;
    TextAlign align_ = TextAlign::Default;
    bool multiline_ = false;
    bool tracking_ = false;
};

}  // namespace ui
