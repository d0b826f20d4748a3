// Tab pages. The controls placed on a page (Design::OnPage) show only while
// that page is selected. Assigning Value (the selected page) raises Change,
// also when it does not change.
#pragma once

#include "platform/ui/Control.h"

#include <vector>

class QTabWidget;

namespace ui {

class TabPanel : public Control {
public:
    std::string ClassName() const override { return "TabPanel"; }

    void AddPage(const std::string& caption);
    int PanelCount() const;
    std::string Caption(int page) const;
    int Value() const;
    void SetValue(int page);

    Event<void()> Change{this, "Change"};
    virtual void Event_Change() { Change.Raise(); }

    bool PageShown(int page) const override { return page == Value(); }
    void Describe(ControlState& state) const override;

protected:
    QWidget* CreateWidget(QWidget* parent) override;
    QTabWidget* Tabs() const;

private:
    int setting_ = 0;
};

}  // namespace ui
