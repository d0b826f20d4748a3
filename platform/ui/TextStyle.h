// The font settings of a control's text. A size of 0 is the system's
// default size; other sizes are pixels.
#pragma once

class QWidget;
class QFont;

namespace ui {

struct TextStyle {
    int size = 0;
    bool bold = false;
    bool italic = false;
    bool underline = false;

    void ApplyTo(QWidget* widget) const;
    void ApplyTo(QFont& font) const;
};

}  // namespace ui
