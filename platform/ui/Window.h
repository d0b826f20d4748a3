// The base of every program window.
//
// A program window derives from Window, passes its class name to the base,
// and in its constructor applies its settings, registers the handlers of
// its controls' events by name, and creates its controls in order:
//
//   splitClip::splitClip() : ui::Window("splitClip") {
//       SetTitle("Split"); SetSize(800, 587); ...
//       Bind("splitButton_Action", &splitClip::splitButton_Action);
//       Add<ui::PushButton>(ui::Design("splitButton", 690, 541, 90, 20).FollowBottom(),
//                           [](ui::PushButton& b) { b.SetCaption("Split"); b.SetDefault(true); });
//       AddMenuHandler("FileClose", [this] { return _FileClose_Action(); });
//   }
//
// Windows are made with ui::NewWindow<T>(...), which constructs the window
// and then opens it: the controls' Open events in creation order, the
// window's Open, then it shows (a sheet shows with ShowWithin). The
// framework keeps a reference to every open window; Close raises the
// controls' Close events and the window's Close, hides the window and drops
// that reference at the next turn of the event loop, so a window may close
// itself from its own handlers. While a handler has handed control to the
// event loop (EventLoop.h) no closed window is freed: they all wait for the
// turn of the loop after the outermost hand-over.
//
// Sizes and positions are those of the content area below the menu bar.
#pragma once

#include "platform/ui/Control.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/Screens.h"

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

class QMenuBar;
class QWidget;

namespace ui {

class PushButton;

class Window : public std::enable_shared_from_this<Window> {
public:
    enum class Frame { Document = 0, Sheet = 8 };
    // 0: the framework's default place; 2: centred on the main screen.
    enum class Placement { Default = 0, MainScreen = 2 };

    explicit Window(std::string className);
    virtual ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    const std::string& ClassName() const { return className_; }

    std::string Title() const { return title_; }
    void SetTitle(const std::string& title);

    int Width() const { return width_; }
    int Height() const { return height_; }
    void SetWidth(int width) { SetSize(width, height_); }
    void SetHeight(int height) { SetSize(width_, height); }
    void SetSize(int width, int height);
    void SetMinimumSize(int width, int height);
    void SetMaximumSize(int width, int height);
    bool Resizable() const { return resizable_; }
    void SetResizable(bool resizable);
    void SetPlacement(Placement placement) { placement_ = placement; }
    void SetFrame(Frame frame);
    Frame GetFrame() const { return frame_; }
    void SetCloseBox(bool on);
    void SetMinimizeBox(bool on);
    void SetMaximizeBox(bool on);

    // The content area's position on the screen.
    int Left() const;
    int Top() const;
    void SetLeft(int left);
    void SetTop(int top);
    // Where the window manager's title bar lies, in desktop coordinates,
    // when the content area's top-left corner is at (left, top): the
    // window's width, just above the window and its menu bar. The bar is
    // taken to be as high as the frame's top edge once the window manager
    // has framed the window, and at least as high as a common title bar.
    Rect TitleBarAt(int left, int top) const;

    // The menu bar the window shows: its own, else the application's.
    void SetMenuBar(std::shared_ptr<ui::MenuBar> bar);
    ui::MenuBar* MenuBar() const;
    void SetMenuBarVisible(bool visible);

    // Brings the window to the front (shows it when hidden).
    void Show();
    // Shows the window as a sheet of `parent`: modal to that window only.
    void ShowWithin(Window& parent);
    // Raises the controls' Close events and the window's Close, then hides
    // the window. Nothing happens when it is not open.
    void Close();
    bool IsOpen() const { return open_; }
    // True while Close raises the Close events.
    bool IsClosing() const { return closing_; }
    Window* SheetParent() const { return sheetParent_; }
    // Redraws the whole window now.
    void Refresh(bool eraseBackground = true);

    PushButton* DefaultButton() const { return defaultButton_; }
    void SetDefaultButton(PushButton* button) { defaultButton_ = button; }

    Control* Find(const std::string& name) const;
    // The control of that name and class; throws std::logic_error when
    // there is none.
    template <class T> T& Find(const std::string& name) const;
    const std::vector<Control*>& Controls() const { return order_; }
    Control* FocusedControl() const;

    void AddMenuHandler(const std::string& itemName, std::function<bool()> handler);
    bool HasMenuHandler(const std::string& itemName) const;
    std::optional<bool> RunMenuHandler(const std::string& itemName);

    QWidget* Widget() const;
    QWidget* Content() const;

    // The windows that are open, front first.
    static std::vector<std::shared_ptr<Window>> OpenWindows();
    static Window* FrontWindow();
    // The window a widget belongs to, or nullptr.
    static Window* ForWidget(const QWidget* widget);
    // Frees closed windows nobody refers to any more now (normally done at
    // the next turn of the event loop). While a hand-over to the event loop
    // is under way (a yield, a modal dialog, a nested event loop) nothing is
    // freed: the windows wait for the turn after it.
    static void ReleaseClosedWindows();
    // Frees the closed windows at the next turn of the event loop.
    static void ScheduleRelease();
    // Keeps a closed window with the closed windows until they are freed:
    // a handler that runs in a window which closed under it lets go of the
    // window this way, not by freeing it while the handler returns.
    static void ReleaseLater(std::shared_ptr<Window> window);

    virtual void Event_Open() {}
    virtual void Event_Close() {}
    // The typed key (see KeyText); true consumes it.
    virtual bool Event_KeyDown(const std::string& key) { (void)key; return false; }
    // A key typed while `target` has the focus, before the control sees it
    // (see KeyText); true consumes it, and the control never gets it. Keys
    // the control does not take go on to Event_KeyDown as usual.
    virtual bool Event_KeyPreview(Control& target, const std::string& key)
    {
        (void)target;
        (void)key;
        return false;
    }
    virtual void Event_EnableMenuItems() {}

    // Makes the menus of this window follow the model's Enabled values.
    void SyncMenus();

protected:
    // Creates a control of class T with its design values (`setup` sets the
    // class's own design values, without raising events), then binds its
    // events to the handlers registered under "<name>_<event>".
    template <class T, class... Args>
    T& Add(const Design& design, const std::function<void(T&)>& setup = {}, Args&&... args);

    // Registers the handler `name` ("<control>_<event>") for binding; the
    // handler's signature must be the event's exactly.
    template <class Sig> void Bind(const std::string& name, std::function<Sig> handler);
    template <class W, class R, class... A> void Bind(const std::string& name, R (W::*method)(A...));

private:
    template <class W, class... A> friend std::shared_ptr<W> NewWindow(A&&... args);
    friend class Control;
    friend class WindowFrame;
    friend class WindowContent;
    class Impl;

    void AddControl(std::unique_ptr<Control> control, const Design& design, const std::function<void(Control&)>& setup);
    void BindHandler(const std::string& name, std::any handler);
    void OpenWindow();
    void UpdateShown();
    void ApplyGeometry();
    // The height of the menu bar as it shows above the content (0 when the
    // window shows none).
    int ShownMenuBarHeight() const;
    // Takes the content's new size; controls that follow the bottom edge or
    // stretch with the height move with it.
    void ResizeContent(int width, int height);
    void UserResized(int width, int height);
    void BringToFront();
    void KeyPressed(QEvent* event);

    std::string className_;
    std::string title_;
    int width_ = 300, height_ = 300;
    int minWidth_ = 64, minHeight_ = 64, maxWidth_ = 32000, maxHeight_ = 32000;
    bool resizable_ = true;
    Placement placement_ = Placement::Default;
    bool positionSet_ = false;
    Frame frame_ = Frame::Document;
    bool open_ = false, opened_ = false, closing_ = false;
    Window* sheetParent_ = nullptr;
    PushButton* defaultButton_ = nullptr;
    std::shared_ptr<ui::MenuBar> menuBar_;
    bool menuBarVisible_ = true;
    std::vector<std::unique_ptr<Control>> controls_;
    std::vector<Control*> order_;
    std::map<std::string, std::any> handlers_;
    std::map<std::string, bool> handlerUsed_;
    std::map<std::string, std::function<bool()>> menuHandlers_;
    std::unique_ptr<Impl> impl_;
};

// Constructs a window of class W and opens it (see above).
template <class W, class... A> std::shared_ptr<W> NewWindow(A&&... args)
{
    auto window = std::make_shared<W>(std::forward<A>(args)...);
    window->OpenWindow();
    return window;
}

// For a window of which one at a time exists: the window `single` refers to
// while that is open, else a new one (NewWindow), which `single` then refers
// to.
template <class W> std::shared_ptr<W> OpenOrNewWindow(std::weak_ptr<W>& single)
{
    if (std::shared_ptr<W> open = single.lock(); open && open->IsOpen())
        return open;
    std::shared_ptr<W> made = NewWindow<W>();
    single = made;
    return made;
}

template <class T> T& Window::Find(const std::string& name) const
{
    Control* c = Find(name);
    if (!c)
        throw std::logic_error(className_ + " has no control named " + name);
    T* t = dynamic_cast<T*>(c);
    if (!t)
        throw std::logic_error(className_ + "." + name + " is a " + c->ClassName());
    return *t;
}

template <class T, class... Args>
T& Window::Add(const Design& design, const std::function<void(T&)>& setup, Args&&... args)
{
    auto control = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *control;
    AddControl(std::move(control), design, [&setup](Control& c) {
        if (setup)
            setup(static_cast<T&>(c));
    });
    return ref;
}

template <class Sig> void Window::Bind(const std::string& name, std::function<Sig> handler)
{
    BindHandler(name, std::any(std::move(handler)));
}

template <class W, class R, class... A> void Window::Bind(const std::string& name, R (W::*method)(A...))
{
    W* self = static_cast<W*>(this);
    Bind<R(A...)>(name, std::function<R(A...)>([self, method](A... a) -> R { return (self->*method)(std::forward<A>(a)...); }));
}

}  // namespace ui
