// A drawing area: its Paint event draws with a Graphics over the backdrop
// picture; it reports the mouse and can accept dropped files.
//
// By default the canvas is transparent where nothing is drawn (the window
// and the controls below show through); with EraseBackground on, it is
// filled with the window's background before each paint.
#pragma once

#include "platform/ui/Control.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/Picture.h"

#include <memory>

namespace ui {

class Canvas : public Control {
public:
    std::string ClassName() const override { return "Canvas"; }

    const std::shared_ptr<Picture>& Backdrop() const { return backdrop_; }
    void SetBackdrop(std::shared_ptr<Picture> picture);
    bool EraseBackground() const { return erase_; }
    void SetEraseBackground(bool erase);

    // Paints the canvas into an image of its size (what the screen would
    // show of it over a white background), for checks and printing.
    QImage Render();

    Event<void(Graphics&)> Paint{this, "Paint"};
    // x and y in the control's coordinates. Returning true from MouseDown
    // sends the following MouseDrag and MouseUp events to this control: a
    // MouseDrag at the press point at once, then one for every move.
    Event<bool(int, int)> MouseDown{this, "MouseDown"};
    Event<void(int, int)> MouseDrag{this, "MouseDrag"};
    Event<void(int, int)> MouseUp{this, "MouseUp"};
    Event<void()> MouseEnter{this, "MouseEnter"};
    Event<void()> MouseExit{this, "MouseExit"};
    virtual void Event_Paint(Graphics& g) { Paint.Raise(g); }
    virtual bool Event_MouseDown(int x, int y) { return MouseDown.Raise(x, y); }
    virtual void Event_MouseDrag(int x, int y) { MouseDrag.Raise(x, y); }
    virtual void Event_MouseUp(int x, int y) { MouseUp.Raise(x, y); }
    virtual void Event_MouseEnter() { MouseEnter.Raise(); }
    virtual void Event_MouseExit() { MouseExit.Raise(); }

protected:
    QWidget* CreateWidget(QWidget* parent) override;
    bool WidgetEvent(QObject* target, QEvent* event) override;

private:
    friend class CanvasWidget;
    void PaintOn(QPainter& painter, int width, int height);

    std::shared_ptr<Picture> backdrop_;
    bool erase_ = false;
    bool tracking_ = false;
};

}  // namespace ui
