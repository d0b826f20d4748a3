#include "platform/ui/ProgressBar.h"

#include <QProgressBar>

namespace ui {

QWidget* ProgressBar::CreateWidget(QWidget* parent)
{
    auto* p = new QProgressBar(parent);
    p->setTextVisible(false);
    p->setRange(0, maximum_);
    p->setValue(value_);
    return p;
}

void ProgressBar::SetMaximum(int maximum)
{
    maximum_ = maximum;
    Apply();
}

void ProgressBar::SetValue(int value)
{
    value_ = value;
    Apply();
}

void ProgressBar::Apply()
{
    // Qt keeps a value inside the range; we keep what the program set and
    // show it clamped.
    auto* p = static_cast<QProgressBar*>(Widget());
    p->setRange(0, maximum_ > 0 ? maximum_ : 0);
    p->setValue(value_ < 0 ? 0 : value_ > maximum_ ? maximum_ : value_);
}

}  // namespace ui
