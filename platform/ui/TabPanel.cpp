#include "platform/ui/TabPanel.h"

#include <QTabWidget>

namespace ui {

QTabWidget* TabPanel::Tabs() const { return static_cast<QTabWidget*>(Widget()); }

QWidget* TabPanel::CreateWidget(QWidget* parent)
{
    // The pages stay empty: the controls of a page are children of the
    // window's content area placed over the panel, so their coordinates are
    // the window's; the panel shows and hides them by page.
    auto* t = new QTabWidget(parent);
    t->setFocusPolicy(Qt::NoFocus);
    QObject::connect(t, &QTabWidget::currentChanged, t, [this] {
        UpdateShown();
        if (setting_ == 0)
            FromUser([this] { Event_Change(); });
    });
    return t;
}

void TabPanel::AddPage(const std::string& caption)
{
    ++setting_;
    Tabs()->addTab(new QWidget, QString::fromStdString(caption));
    --setting_;
    UpdateShown();
}

int TabPanel::PanelCount() const { return Tabs()->count(); }

std::string TabPanel::Caption(int page) const { return Tabs()->tabText(page).toStdString(); }

int TabPanel::Value() const { return Tabs()->currentIndex(); }

void TabPanel::SetValue(int page)
{
    ++setting_;
    Tabs()->setCurrentIndex(page);
    --setting_;
    UpdateShown();
    if (!Designing())
        Event_Change();
}

void TabPanel::Describe(ControlState& state) const
{
    state.value = Value();
    std::vector<std::string> pages;
    for (int i = 0; i < PanelCount(); ++i)
        pages.push_back(Caption(i));
    state.rows = pages;
}

}  // namespace ui
