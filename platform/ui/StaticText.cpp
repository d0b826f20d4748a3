#include "platform/ui/StaticText.h"

#include "platform/ui/MouseTracking.h"

#include <QLabel>
#include <QPalette>

namespace ui {

QLabel* StaticText::Label() const { return static_cast<QLabel*>(Widget()); }

QWidget* StaticText::CreateWidget(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setAttribute(Qt::WA_Hover, true);
    Watch(label);
    return label;
}

void StaticText::SetText(const std::string& text)
{
    text_ = text;
    QString shown = QString::fromStdString(text);
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (!multiline_) {
        // One line: what follows a trailing line break is not shown.
        while (shown.endsWith(QLatin1Char('\n')))
            shown.chop(1);
    }
    Label()->setText(shown);
}

void StaticText::SetTextColor(Color color)
{
    color_ = color;
    ApplyLook();
}

void StaticText::SetTextSize(int size)
{
    style_.size = size;
    ApplyLook();
}

void StaticText::SetBold(bool bold)
{
    style_.bold = bold;
    ApplyLook();
}

void StaticText::SetUnderline(bool underline)
{
    style_.underline = underline;
    ApplyLook();
}

void StaticText::SetAlignment(TextAlign align)
{
    align_ = align;
    ApplyLook();
}

void StaticText::SetMultiline(bool multiline)
{
    multiline_ = multiline;
    ApplyLook();
    SetText(text_);
}

void StaticText::ApplyLook()
{
    QLabel* label = Label();
    style_.ApplyTo(label);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, QColor(color_.Red, color_.Green, color_.Blue));
    label->setPalette(p);
    Qt::Alignment h = Qt::AlignLeft;
    if (align_ == TextAlign::Center)
        h = Qt::AlignHCenter;
    else if (align_ == TextAlign::Right)
        h = Qt::AlignRight;
    label->setAlignment(h | Qt::AlignTop);
    label->setWordWrap(multiline_);
}

bool StaticText::WidgetEvent(QObject*, QEvent* event)
{
    return MouseTracking::Deliver(event, tracking_, MouseTracking::Handlers{
        [this](int x, int y) { return Event_MouseDown(x, y); },
        [this](int x, int y) { Event_MouseDrag(x, y); },
        [this](int x, int y) { Event_MouseUp(x, y); },
        [this] { Event_MouseEnter(); },
        [this] { Event_MouseExit(); },
    });
}

void StaticText::Describe(ControlState& state) const { state.text = text_; }

}  // namespace ui
