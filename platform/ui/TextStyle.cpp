/*
 * Copies a TextStyle onto a font, or onto a widget by starting from the application's font for
 * that widget and setting the result on it.
 */
#include "platform/ui/TextStyle.h"

#include <QApplication>
#include <QFont>
#include <QWidget>

namespace ui {

void TextStyle::ApplyTo(QFont& font) const
{
    // A size of 0 or below keeps the font's own size.
    if (size > 0)
        font.setPixelSize(size);
    font.setBold(bold);
    font.setItalic(italic);
    font.setUnderline(underline);
}

void TextStyle::ApplyTo(QWidget* widget) const
{
    if (!widget)
        return;
    QFont font = QApplication::font(widget);
    ApplyTo(font);
    widget->setFont(font);
}

}  // namespace ui
