// Drawing into a picture or a control: colours, rectangles, pictures and
// text. Coordinates are pixels from the top-left corner of what is drawn on.
#pragma once

#include "platform/ui/Color.h"

#include <string>

class QImage;
class QPainter;
class QFont;

namespace ui {

class Picture;

class Graphics {
public:
    // Draws into an image (a picture's pixels).
    explicit Graphics(QImage* image);
    // Draws with a painter already open on a control (its width and height
    // are those of the area drawn).
    Graphics(QPainter* painter, int width, int height);
    Graphics(const Graphics&) = delete;
    Graphics& operator=(const Graphics&) = delete;

    int Width() const;
    int Height() const;

    // The colour of the following fills, outlines and text.
    Color ForeColor() const { return foreColor_; }
    void SetForeColor(Color color) { foreColor_ = color; }
    // Pixels; 0 is the system's default size.
    int TextSize() const { return textSize_; }
    void SetTextSize(int size) { textSize_ = size; }
    bool Bold() const { return bold_; }
    void SetBold(bool bold) { bold_ = bold; }
    bool Italic() const { return italic_; }
    void SetItalic(bool italic) { italic_ = italic; }
    bool Underline() const { return underline_; }
    void SetUnderline(bool underline) { underline_ = underline; }

    void FillRect(int x, int y, int width, int height);
    // A one-pixel outline inside the rectangle.
    void DrawRect(int x, int y, int width, int height);
    void DrawLine(int x1, int y1, int x2, int y2);
    void FillOval(int x, int y, int width, int height);
    // The picture at its own size with its top-left corner at (x, y),
    // through its mask.
    void DrawPicture(const Picture& picture, int x, int y);
    // The source rectangle of the picture scaled into the destination
    // rectangle, through its mask.
    void DrawPicture(const Picture& picture, int x, int y, int destWidth, int destHeight, int sourceX, int sourceY,
                     int sourceWidth, int sourceHeight);
    // Text whose first line's baseline is at y; with a wrap width above 0
    // the text wraps at word boundaries within that width, else it is one
    // line. Line breaks (CR, LF) start new lines.
    void DrawString(const std::string& text, int x, int y, int wrapWidth = 0);
    int StringWidth(const std::string& text) const;
    int TextHeight() const;
    int TextAscent() const;

private:
    template <class F> void Paint(F&& f);
    QFont Font() const;

    QImage* image_ = nullptr;
    QPainter* painter_ = nullptr;
    int width_ = 0, height_ = 0;
    Color foreColor_{};
    int textSize_ = 0;
    bool bold_ = false, italic_ = false, underline_ = false;
};

}  // namespace ui
