// A single-line text field. Assigning Text raises TextChange, also when the
// text does not change; typing, cutting and pasting raise it once per
// change. KeyDown sees each typed key first (see KeyText); returning true
// keeps the key out of the field. Menu shortcuts pass the field by, so menu
// commands (Select All, Cut, ...) route through the menus.
#pragma once

#include "platform/ui/Control.h"
#include "platform/ui/TextStyle.h"

class QLineEdit;

namespace ui {

class EditField : public Control {
public:
    std::string ClassName() const override { return "EditField"; }

    std::string Text() const;
    void SetText(const std::string& text);
    // Selection in characters.
    int SelStart() const;
    void SetSelStart(int start);
    int SelLength() const;
    void SetSelLength(int length);
    std::string SelText() const;
    void SetTextSize(int size);
    bool ReadOnly() const;
    void SetReadOnly(bool readOnly);

    // The framework's editing commands.
    void Cut();
    void Copy();
    void Paste();
    void Clear();
    void SelectAll();

    Event<void()> TextChange{this, "TextChange"};
    Event<bool(const std::string&)> KeyDown{this, "KeyDown"};
    virtual void Event_TextChange() { TextChange.Raise(); }
    virtual bool Event_KeyDown(const std::string& key) { return KeyDown.Raise(key); }

    void Describe(ControlState& state) const override;

protected:
    QWidget* CreateWidget(QWidget* parent) override;
    bool WidgetEvent(QObject* target, QEvent* event) override;
    QLineEdit* Line() const;

private:
    TextStyle style_;
    int settingText_ = 0;
};

}  // namespace ui
