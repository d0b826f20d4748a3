// A popup menu of text rows; a separator is a row of its own. Assigning
// ListIndex raises Change, also when the row does not change; a user's
// choice of another row raises it once.
#pragma once

#include "platform/ui/Control.h"
#include "platform/ui/TextStyle.h"

#include <vector>

class QComboBox;

namespace ui {

class PopupMenu : public Control {
public:
    std::string ClassName() const override { return "PopupMenu"; }

    void AddRow(const std::string& text);
    void AddSeparator();
    void DeleteAllRows();
    int ListCount() const;
    // The text of a row ("" for a separator or a row out of range).
    std::string List(int row) const;
    // The selected row, -1 when none. A row out of range selects none.
    int ListIndex() const;
    void SetListIndex(int row);
    // The selected row's text.
    std::string Text() const;
    void SetTextSize(int size);

    Event<void()> Change{this, "Change"};
    virtual void Event_Change() { Change.Raise(); }

    void Describe(ControlState& state) const override;

protected:
    QWidget* CreateWidget(QWidget* parent) override;
    QComboBox* Combo() const;

private:
    TextStyle style_;
    int settingRows_ = 0;
};

}  // namespace ui
