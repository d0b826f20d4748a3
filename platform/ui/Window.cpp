/*
 * Keeps each Window's Qt widgets and the framework's list of open windows in step. A WindowFrame
 * holds the menu bar and a WindowContent that parents every control's widget, and both forward
 * resizes, closes, keys and file drops back to the Window. AddControl and BindHandler match
 * handlers named control_event to control events in either order, and OpenWindow refuses any
 * handler left unmatched before it builds the menu bar, places the frame and raises Open events.
 * Close raises Close events, hides the frame and moves the window's registry reference to a list
 * that is freed at a later turn of the event loop.
 */
#include "platform/ui/Window.h"

#include "platform/ui/Application.h"
#include "platform/ui/Dispatch.h"
#include "platform/ui/EventLoop.h"
#include "platform/ui/FileDrop.h"
#include "platform/ui/PushButton.h"
#include "platform/ui/WindowDump.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPointer>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <algorithm>
#include <cstdint>

namespace ui {

namespace {

// The framework's references to windows: the open ones, front first, and
// the closed ones waiting to be freed at the next turn of the event loop.
// Never destroyed, so no window outlives the toolkit at exit.
struct Registry {
    // Front first: OpenWindow inserts at the start and BringToFront rotates a window there.
    std::vector<std::shared_ptr<Window>> open;
    // Holds closed windows until ReleaseClosedWindows drops them at a later turn of the event
    // loop.
    std::vector<std::shared_ptr<Window>> closed;
    // True while a release timer is pending, so at most one is scheduled at a time.
    bool releaseScheduled = false;
};

Registry& Reg()
{
    static auto* registry = new Registry;
    return *registry;
}

// Property on each control's widget holding its Control pointer; KeyPreview and FocusedControl
// read it to map a widget back to its control.
const char* const kControlProperty = "corvantelControl";

}  // namespace

// Top-level widget of a Window; ~Window sets window to null, so events arriving during teardown
// reach no destroyed Window.
class WindowFrame : public QWidget {
public:
    explicit WindowFrame(Window* w) : window(w) {}
    Window* window;

protected:
    void resizeEvent(QResizeEvent* e) override
    {
        QWidget::resizeEvent(e);
        // Reports the frame's full size; UserResized subtracts the menu bar's height from it.
        if (window)
            window->UserResized(width(), height());
    }
    void closeEvent(QCloseEvent* e) override
    {
        // A sheet is the program's to close (Window::Close hides it without
        // this event); a close request from the user or the window manager
        // is refused, so the window it belongs to stays blocked.
        if (window && window->SheetParent()) {
            e->ignore();
            return;
        }
        // The Window closes through its own Close, which raises its Close events; an exception
        // goes to Guarded, and the event is accepted either way.
        if (Window* w = window)
            Guarded([w] { w->Close(); });
        e->accept();
    }
    void keyPressEvent(QKeyEvent* e) override
    {
        // KeyPressed sets the event's accepted state from the handlers' result.
        if (window)
            window->KeyPressed(e);
        else
            e->ignore();
    }
    bool event(QEvent* e) override
    {
        // Keeps the registry's front-first order in step with the window the system activates.
        if (e->type() == QEvent::WindowActivate && window)
            window->BringToFront();
        return QWidget::event(e);
    }
};

// The content area: the parent of every control's widget, and the drop
// target that hands file drops to the control under the pointer (or the
// nearest of its parents that accepts files).
class WindowContent : public QWidget {
public:
    WindowContent(Window* w, QWidget* parent) : QWidget(parent), window(w) { setAcceptDrops(true); }
    Window* window;

protected:
    // Walks the controls from last added to first, so the topmost widget wins. The first shown
    // control under p decides: the result is it or its nearest ancestor with accepted file types,
    // else null, and controls beneath it are not tried.
    Control* DropTarget(QPoint p) const
    {
        if (!window)
            return nullptr;
        const auto& order = window->Controls();
        for (auto it = order.rbegin(); it != order.rend(); ++it) {
            Control* c = *it;
            // Controls without a widget, and hidden ones, are passed over.
            if (!c->Widget() || !c->Shown() || !c->Widget()->geometry().contains(p))
                continue;
            for (Control* t = c; t; t = t->Parent())
                if (!t->AcceptedFileTypes().empty())
                    return t;
            return nullptr;
        }
        return nullptr;
    }
    // Accepting only over a target lets the pointer show where a drop would be refused.
    void dragEnterEvent(QDragEnterEvent* e) override
    {
        if (HasLocalFiles(e->mimeData()) && DropTarget(e->position().toPoint()))
            e->acceptProposedAction();
        else
            e->ignore();
    }
    // Checked again at each move, because the control under the pointer changes as the pointer
    // moves.
    void dragMoveEvent(QDragMoveEvent* e) override
    {
        if (HasLocalFiles(e->mimeData()) && DropTarget(e->position().toPoint()))
            e->acceptProposedAction();
        else
            e->ignore();
    }
    void dropEvent(QDropEvent* e) override
    {
        Control* target = HasLocalFiles(e->mimeData()) ? DropTarget(e->position().toPoint()) : nullptr;
        if (!target) {
            e->ignore();
            return;
        }
        // Item and action are read before the drop is accepted; the handler runs through Guarded,
        // so an exception does not escape into Qt's drop handling.
        DragItem item = DragItemOf(*e->mimeData());
        const int action = DropActionCode(e->dropAction());
        e->acceptProposedAction();
        Guarded([&] { target->Event_DropObject(item, action); });
    }

public:
    // Qt's drop action as the framework's code: copy 1, move 2, link 3, anything else 0.
    static int DropActionCode(Qt::DropAction a)
    {
        switch (a) {
        case Qt::CopyAction: return 1;
        case Qt::MoveAction: return 2;
        case Qt::LinkAction: return 3;
        default: return 0;
        }
    }
};

// Offers a key typed into a control to its window before the control sees
// it (Window::Event_KeyPreview). Installed on every control's widget after
// the control's own filters, so it runs first; a key an inner widget of a
// control passes on reaches it on the way up.
class KeyPreview : public QObject {
public:
    explicit KeyPreview(Window* w, QObject* parent) : QObject(parent), window(w) {}
    Window* window;

protected:
    // Returns true only when the window's Event_KeyPreview consumed the key, which stops the event
    // before the control's widget sees it. Widgets not tagged as controls, and keys for which
    // KeyText gives no text, pass untouched.
    bool eventFilter(QObject* target, QEvent* event) override
    {
        if (!window || event->type() != QEvent::KeyPress || !target->isWidgetType())
            return false;
        const QVariant v = target->property(kControlProperty);
        if (!v.isValid())
            return false;
        Control* control = static_cast<Control*>(v.value<void*>());
        const std::string key = KeyText(event);
        if (key.empty())
            return false;
        Window* w = window;
        const bool consumed = Guarded([&] { return w->Event_KeyPreview(*control, key); });
        if (consumed)
            event->accept();
        return consumed;
    }
};

class Window::Impl {
public:
    // A QPointer reads null once Qt deletes the frame, for example as a child of another window's
    // frame after ShowWithin; ~Window checks this before deleting.
    QPointer<WindowFrame> frame;
    KeyPreview* keyPreview = nullptr;
    WindowContent* content = nullptr;
    QMenuBar* menuBar = nullptr;
    // Taken from the menu bar's size hint when OpenWindow builds it; 0 until then.
    int menuBarHeight = 0;
    // Each leaf menu action with its item name, used by SyncMenus and by the re-enabling on
    // aboutToHide.
    std::vector<std::pair<QAction*, std::string>> actions;
    // Title bar buttons; each setter rebuilds the flags from all three.
    bool minimizeBox = true, closeBox = true, maximizeBox = false;
};

Window::Window(std::string className) : className_(std::move(className)), impl_(std::make_unique<Impl>())
{
    // The frame gets a raw this; ~Window clears it before the frame is deleted.
    impl_->frame = new WindowFrame(this);
    // Closing only hides the frame; its deletion is left to ~Window.
    impl_->frame->setAttribute(Qt::WA_DeleteOnClose, false);
    impl_->content = new WindowContent(this, impl_->frame);
    impl_->keyPreview = new KeyPreview(this, impl_->frame);
    impl_->frame->setFocusPolicy(Qt::StrongFocus);
    // Sets the initial window flags from the three button defaults.
    SetCloseBox(true);
    // Sizes the frame and content from the stored sizes before anything is shown.
    ApplyGeometry();
}

Window::~Window()
{
    // Widgets go first, while their controls still exist but raise nothing.
    for (auto& c : controls_)
        c->designing_ = true;
    if (impl_->frame) {
        // Null back-pointers make any event that the deletion still delivers a no-op.
        impl_->frame->window = nullptr;
        impl_->content->window = nullptr;
        impl_->keyPreview->window = nullptr;
        // Widgets cannot outlive the toolkit; a window released after it
        // (a reference held in a global) leaves them to the process's end.
        if (QCoreApplication::instance())
            delete impl_->frame.data();
    }
    // Controls are freed after their widgets, which were children of the content area and went
    // with the frame.
    controls_.clear();
}

QWidget* Window::Widget() const { return impl_->frame; }
QWidget* Window::Content() const { return impl_->content; }

void Window::SetTitle(const std::string& title)
{
    title_ = title;
    impl_->frame->setWindowTitle(QString::fromStdString(title));
}

void Window::ResizeContent(int width, int height)
{
    // dh is the height change: growing from 300 to 340 moves lock-bottom controls down 40 and
    // makes stretch-height controls 40 taller; a width change moves nothing.
    const int dh = height - height_;
    width_ = width;
    height_ = height;
    for (Control* c : order_) {
        // Stretching wins when a control has both flags.
        if (c->stretchHeight_)
            c->SetHeight(c->height_ + dh);
        else if (c->lockBottom_)
            c->SetTop(c->top_ + dh);
    }
}

void Window::SetSize(int width, int height)
{
    if (resizable_) {
        // The max keeps the range valid when the maximum is below the minimum: with min 200 and
        // max 100 every value clamps to 200. A window that is not resizable takes the size as
        // given.
        width = std::clamp(width, minWidth_, std::max(minWidth_, maxWidth_));
        height = std::clamp(height, minHeight_, std::max(minHeight_, maxHeight_));
    }
    // Controls adjust first, then the frame takes the new size.
    ResizeContent(width, height);
    ApplyGeometry();
}

void Window::SetMinimumSize(int width, int height)
{
    minWidth_ = width;
    minHeight_ = height;
    ApplyGeometry();
}

void Window::SetMaximumSize(int width, int height)
{
    maxWidth_ = width;
    maxHeight_ = height;
    ApplyGeometry();
}

void Window::SetResizable(bool resizable)
{
    resizable_ = resizable;
    ApplyGeometry();
}

// Only stored; OpenWindow reads it.
void Window::SetFrame(Frame frame) { frame_ = frame; }

namespace {
Qt::WindowFlags FlagsFor(bool sheet, bool closeBox, bool minimizeBox, bool maximizeBox)
{
    // A sheet hangs from its window's title bar: it has no title bar (and so
    // no buttons) of its own.
    if (sheet)
        return Qt::Dialog | Qt::FramelessWindowHint;
    // CustomizeWindowHint turns off the default buttons, so only the hints added below appear.
    Qt::WindowFlags f = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (closeBox)
        f |= Qt::WindowCloseButtonHint;
    if (minimizeBox)
        f |= Qt::WindowMinimizeButtonHint;
    if (maximizeBox)
        f |= Qt::WindowMaximizeButtonHint;
    return f;
}
}  // namespace

void Window::SetCloseBox(bool on)
{
    impl_->closeBox = on;
    // Always non-sheet flags; a sheet's flags are set in OpenWindow and ShowWithin.
    impl_->frame->setWindowFlags(FlagsFor(false, impl_->closeBox, impl_->minimizeBox, impl_->maximizeBox));
}

void Window::SetMinimizeBox(bool on)
{
    impl_->minimizeBox = on;
    impl_->frame->setWindowFlags(FlagsFor(false, impl_->closeBox, impl_->minimizeBox, impl_->maximizeBox));
}

void Window::SetMaximizeBox(bool on)
{
    impl_->maximizeBox = on;
    impl_->frame->setWindowFlags(FlagsFor(false, impl_->closeBox, impl_->minimizeBox, impl_->maximizeBox));
}

int Window::ShownMenuBarHeight() const
{
    // Counts the bar only while it exists and is visible relative to the frame, as
    // SetMenuBarVisible sets it.
    return impl_->menuBar && impl_->menuBar->isVisibleTo(impl_->frame) ? impl_->menuBarHeight : 0;
}

int Window::Left() const { return impl_->frame->geometry().x(); }

int Window::Top() const
{
    // Top describes the content area: the frame's top plus a shown menu bar's height, so with a
    // 22-pixel bar a frame at y 100 reports 122.
    const int mb = ShownMenuBarHeight();
    return impl_->frame->geometry().y() + mb;
}

void Window::SetLeft(int left)
{
    // Marks the position as the program's, so OpenWindow keeps it instead of centring or
    // cascading.
    positionSet_ = true;
    QRect g = impl_->frame->geometry();
    g.moveLeft(left);
    impl_->frame->setGeometry(g);
}

void Window::SetTop(int top)
{
    positionSet_ = true;
    const int mb = ShownMenuBarHeight();
    QRect g = impl_->frame->geometry();
    // Inverse of Top: the frame sits above the given top by the menu bar's height.
    g.moveTop(top - mb);
    impl_->frame->setGeometry(g);
}

Rect Window::TitleBarAt(int left, int top) const
{
    // Title bars of the common desktops are some 24 pixels high or more.
    // The frame's real top edge is known only once the window manager has
    // framed the window, and may be a mere border (the offscreen platform's)
    // or nothing (a display without a window manager).
    constexpr int CommonTitleBarHeight = 24;
    // Distance from the outer frame's top to the client area's top; 0 before the window manager
    // has framed the window.
    const int topEdge = impl_->frame->geometry().top() - impl_->frame->frameGeometry().top();
    // With a top edge of 30 the bar is 30 high; with 0 or a thin border it is 24.
    const int bar = std::max(CommonTitleBarHeight, topEdge);
    // 64-bit: a stored top near the end of the int range must not overflow.
    const std::int64_t barTop = std::int64_t(top) - ShownMenuBarHeight() - bar;
    // The rectangle just above the content at the given top: top 100, no menu bar and a 24-pixel
    // bar give top 76 and height 24.
    return {left, int(std::max<std::int64_t>(barTop, INT32_MIN)), width_, bar};
}

void Window::ApplyGeometry()
{
    // Uses menuBarVisible_ rather than the bar's own visibility, since this method is what sets
    // that visibility.
    const int mb = impl_->menuBar && menuBarVisible_ ? impl_->menuBarHeight : 0;
    WindowFrame* f = impl_->frame;
    // The current top-left is kept; only the size changes.
    const QPoint topLeft = f->geometry().topLeft();
    if (resizable_) {
        // Resizable: the frame's limits are the content's plus the bar. Fixed: minimum and maximum
        // are both the current size, so the user cannot resize.
        f->setMinimumSize(minWidth_, minHeight_ + mb);
        f->setMaximumSize(std::max(minWidth_, maxWidth_), std::max(minHeight_, maxHeight_) + mb);
    } else {
        f->setMinimumSize(width_, height_ + mb);
        f->setMaximumSize(width_, height_ + mb);
    }
    f->setGeometry(QRect(topLeft, QSize(width_, height_ + mb)));
    if (impl_->menuBar) {
        impl_->menuBar->setVisible(menuBarVisible_);
        impl_->menuBar->setGeometry(0, 0, width_, mb);
    }
    // The content sits below the bar and has the window's width and height as the program sees
    // them.
    impl_->content->setGeometry(0, mb, width_, height_);
}

void Window::UserResized(int width, int height)
{
    const int mb = impl_->menuBar && menuBarVisible_ ? impl_->menuBarHeight : 0;
    // Frame heights include the bar; the content gets the rest.
    height -= mb;
    // An unchanged size returns at once, as after ApplyGeometry's own setGeometry, which has
    // already matched width_ and height_.
    if (width == width_ && height == height_)
        return;
    ResizeContent(width, height);
    if (impl_->menuBar)
        impl_->menuBar->setGeometry(0, 0, width_, mb);
    impl_->content->setGeometry(0, mb, width_, height_);
}

void Window::SetMenuBar(std::shared_ptr<ui::MenuBar> bar) { menuBar_ = std::move(bar); }

// The window's own menu bar, else the application's, else null.
ui::MenuBar* Window::MenuBar() const
{
    if (menuBar_)
        return menuBar_.get();
    if (Application* app = Application::Instance())
        return app->MenuBar();
    return nullptr;
}

void Window::SetMenuBarVisible(bool visible)
{
    // Applies at once when the menu bar exists; otherwise OpenWindow's ApplyGeometry applies it.
    menuBarVisible_ = visible;
    ApplyGeometry();
}

namespace {
// Builds Qt menus from the model recursively: separators, submenus for items with children, and
// for each leaf an action that sends the item's name to Application::DoMenuCommand and is recorded
// in actions.
void AddMenuItems(QMenu* menu, MenuItem& model, QObject* context, std::vector<std::pair<QAction*, std::string>>& actions)
{
    for (size_t i = 0; i < model.Count(); ++i) {
        MenuItem& item = model.Item(i);
        if (item.IsSeparator()) {
            menu->addSeparator();
            continue;
        }
        if (item.Count() > 0) {
            AddMenuItems(menu->addMenu(QString::fromStdString(item.Text())), item, context, actions);
            continue;
        }
        QAction* a = menu->addAction(QString::fromStdString(item.Text()));
        // NoRole keeps Qt from moving items by their text to application-menu places.
        a->setMenuRole(QAction::NoRole);
        if (!item.KeyboardShortcut().empty()) {
            a->setShortcut(QKeySequence(QString::fromStdString(item.QtShortcut())));
            // The shortcut works only while this window is active.
            a->setShortcutContext(Qt::WindowShortcut);
        }
        const std::string name = item.Name();
        // The name is captured by value, so the model item is not touched when the action fires.
        QObject::connect(a, &QAction::triggered, context, [name] { Guarded([&] { Application::DoMenuCommand(name); }); });
        actions.emplace_back(a, name);
    }
}
}  // namespace

// Enables each action from the model item of the same name; an action whose name the bar no longer
// finds keeps its state.
void Window::SyncMenus()
{
    ui::MenuBar* bar = MenuBar();
    if (!bar)
        return;
    for (auto& [action, name] : impl_->actions)
        if (MenuItem* item = bar->Find(name))
            action->setEnabled(item->Enabled());
}

void Window::OpenWindow()
{
    std::vector<std::string> unused;
    // Handlers bound to names that no control event matched make opening fail, naming the first of
    // them in handlerUsed_'s order.
    for (const auto& [name, used] : handlerUsed_)
        if (!used)
            unused.push_back(name);
    if (!unused.empty())
        throw std::logic_error(className_ + ": handler " + unused.front() + " matches no control event");

    // Sheets get no menu bar; the bar is built once, on open, from the model as it is then.
    if (ui::MenuBar* bar = MenuBar(); bar && frame_ != Frame::Sheet) {
        impl_->menuBar = new QMenuBar(impl_->frame);
        // Drawn inside the window even where the system has a global menu bar.
        impl_->menuBar->setNativeMenuBar(false);
        for (size_t i = 0; i < bar->Count(); ++i) {
            MenuItem& menuModel = bar->Item(i);
            QMenu* menu = impl_->menuBar->addMenu(QString::fromStdString(menuModel.Text()));
            AddMenuItems(menu, menuModel, impl_->frame, impl_->actions);
            // Before a menu shows, the application updates the model's Enabled states and
            // SyncMenus copies them to the actions.
            QObject::connect(menu, &QMenu::aboutToShow, impl_->frame, [this] {
                Guarded([] { Application::UpdateMenus(); });
                SyncMenus();
            });
            // Shortcuts always reach the command routing, which looks at
            // the model's Enabled itself; only an open menu shows the state.
            QObject::connect(menu, &QMenu::aboutToHide, impl_->frame, [this] {
                for (auto& a : impl_->actions)
                    a.first->setEnabled(true);
            });
        }
        // Stored so the geometry code can reserve the bar's height.
        impl_->menuBarHeight = impl_->menuBar->sizeHint().height();
    }
    if (frame_ == Frame::Sheet)
        impl_->frame->setWindowFlags(FlagsFor(true, false, false, false));
    // A position set before the menu bar existed is the content's: keep it.
    const int contentTop = impl_->frame->geometry().y();
    ApplyGeometry();
    if (positionSet_ && impl_->menuBar && menuBarVisible_)
        SetTop(contentTop);

    if (!positionSet_ && frame_ != Frame::Sheet) {
        const QScreen* screen = QGuiApplication::primaryScreen();
        // Without a screen a 1024 by 768 area is assumed.
        const QRect avail = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
        const int mb = impl_->menuBar && menuBarVisible_ ? impl_->menuBarHeight : 0;
        QRect g = impl_->frame->geometry();
        if (placement_ == Placement::MainScreen) {
            // Centred on the available area, with the menu bar counted in the height.
            g.moveTo(avail.x() + (avail.width() - width_) / 2, avail.y() + (avail.height() - height_ - mb) / 2);
        } else {
            // Cascade: each open window shifts the next by 24 pixels, starting over after 8; with
            // 3 open windows it lands 92 right and 112 down from the area's corner.
            const int k = int(Reg().open.size() % 8);
            g.moveTo(avail.x() + 20 + 24 * k, avail.y() + 40 + 24 * k);
        }
        impl_->frame->setGeometry(g);
    }

    // Only a window owned by a shared_ptr is registered; otherwise weak_from_this is empty.
    if (auto self = weak_from_this().lock())
        Reg().open.insert(Reg().open.begin(), self);
    open_ = true;
    UpdateShown();
    // A handler may close the window; each check stops opening as soon as open_ is false.
    for (Control* c : order_) {
        if (!open_)
            return;
        c->Event_Open();
    }
    if (!open_)
        return;
    Event_Open();
    if (!open_)
        return;
    // Marks a finished opening, so Close writes its dump entry only for such windows.
    opened_ = true;
    WindowDump::Record(*this, "open");
    // A sheet is shown by ShowWithin instead.
    if (frame_ != Frame::Sheet)
        Show();
}

void Window::Show()
{
    if (!open_)
        return;
    impl_->frame->show();
    // The offscreen platform (tests) has no stacking order to change.
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        impl_->frame->raise();
    impl_->frame->activateWindow();
    // Moves the window to the registry's front without waiting for the activation event.
    BringToFront();
}

void Window::ShowWithin(Window& parent)
{
    if (!open_)
        return;
    sheetParent_ = &parent;
    QRect g(0, 0, width_, height_);
    // Centred horizontally on the parent, with its top at the parent's content top.
    g.moveTo(parent.Left() + (parent.Width() - width_) / 2, parent.Top());
    // Reparented to the parent's frame, so it moves and is deleted with that frame; window
    // modality blocks only that parent.
    impl_->frame->setParent(parent.impl_->frame, FlagsFor(true, false, false, false));
    impl_->frame->setWindowModality(Qt::WindowModal);
    impl_->frame->setGeometry(g);
    Show();
}

void Window::Close()
{
    // closing_ stops re-entry when a Close handler closes the window again.
    if (!open_ || closing_)
        return;
    closing_ = true;
    // Keeps the window alive to the end of this call, even if a handler drops the other
    // references.
    auto self = weak_from_this().lock();
    // Sheets close first; OpenWindows returns a copy, so their Close may change the registry while
    // this loop runs.
    for (auto& w : OpenWindows())
        if (w->sheetParent_ == this)
            w->Close();
    std::exception_ptr error;
    // An exception from a handler is kept until the window is fully closed and is then rethrown.
    try {
        for (Control* c : order_)
            c->Event_Close();
        Event_Close();
    } catch (...) {
        error = std::current_exception();
    }
    if (opened_)
        WindowDump::Record(*this, "close");
    open_ = false;
    closing_ = false;
    impl_->frame->hide();
    if (sheetParent_) {
        // Detached, so the frame no longer follows or dies with its former parent.
        impl_->frame->setParent(nullptr);
        sheetParent_ = nullptr;
    }
    auto& reg = Reg();
    reg.open.erase(std::remove_if(reg.open.begin(), reg.open.end(), [this](const auto& w) { return w.get() == this; }),
                   reg.open.end());
    // The reference moves to the closed list; the window is freed later, not inside its own Close.
    if (self)
        ReleaseLater(std::move(self));
    if (error)
        std::rethrow_exception(error);
}

void Window::ReleaseLater(std::shared_ptr<Window> window)
{
    Reg().closed.push_back(std::move(window));
    ScheduleRelease();
}

void Window::ScheduleRelease()
{
    auto& reg = Reg();
    // One zero-delay timer serves every window closed before it fires; without an application
    // nothing is scheduled.
    if (reg.closed.empty() || reg.releaseScheduled || !QCoreApplication::instance())
        return;
    reg.releaseScheduled = true;
    QTimer::singleShot(0, QCoreApplication::instance(), [] {
        Reg().releaseScheduled = false;
        ReleaseClosedWindows();
    });
}

void Window::ReleaseClosedWindows()
{
    auto& reg = Reg();
    if (HandOver::Depth() > 0)
        return;  // the hand-over's end schedules the release again
    // An event loop of the toolkit's own inside the program's (a menu, a
    // drag) may run with a window's widgets on its stack: try again later.
    if (QThread::currentThread()->loopLevel() > 1) {
        if (!reg.releaseScheduled && QCoreApplication::instance()) {
            reg.releaseScheduled = true;
            // Retries every 100 ms until the nested loop has ended.
            QTimer::singleShot(100, QCoreApplication::instance(), [] {
                Reg().releaseScheduled = false;
                ReleaseClosedWindows();
            });
        }
        return;
    }
    // Moved out first, so destructors that close or release more windows add to a fresh list.
    auto closed = std::move(reg.closed);
    // A moved-from vector is valid but unspecified; clear makes it empty.
    reg.closed.clear();
    // Windows whose last reference this was are destroyed here.
    closed.clear();
    // The application is told once the batch is gone.
    if (auto* app = Application::Instance())
        app->WindowsClosed();
}

void Window::Refresh(bool)
{
    // repaint draws immediately instead of scheduling an update.
    impl_->frame->repaint();
}

Control* Window::Find(const std::string& name) const
{
    // Searches every control of the window, nested ones included; AddControl keeps the names
    // unique.
    for (Control* c : order_)
        if (c->name_ == name)
            return c;
    return nullptr;
}

Control* Window::FocusedControl() const
{
    // Walks up from the focus widget to the first widget tagged as a control, stopping at the
    // content area.
    for (QWidget* w = impl_->frame->focusWidget(); w && w != impl_->content; w = w->parentWidget()) {
        const QVariant v = w->property(kControlProperty);
        if (v.isValid())
            return static_cast<Control*>(v.value<void*>());
    }
    return nullptr;
}

void Window::AddMenuHandler(const std::string& itemName, std::function<bool()> handler)
{
    // A second handler for the same item replaces the first.
    menuHandlers_[itemName] = std::move(handler);
}

bool Window::HasMenuHandler(const std::string& itemName) const { return menuHandlers_.count(itemName) != 0; }

std::optional<bool> Window::RunMenuHandler(const std::string& itemName)
{
    auto it = menuHandlers_.find(itemName);
    if (it == menuHandlers_.end())
        return std::nullopt;
    // Copied, so the handler may replace or remove its own entry while it runs.
    auto handler = it->second;
    return handler();
}

// A copy, so callers may open or close windows while iterating.
std::vector<std::shared_ptr<Window>> Window::OpenWindows() { return Reg().open; }

Window* Window::FrontWindow()
{
    // The active window wins when it belongs to an open Window; otherwise the registry's front.
    if (QWidget* active = QApplication::activeWindow())
        if (Window* w = ForWidget(active); w && w->open_)
            return w;
    auto& open = Reg().open;
    return open.empty() ? nullptr : open.front().get();
}

Window* Window::ForWidget(const QWidget* widget)
{
    // Climbs the parents to the enclosing frame, so any widget inside a window maps to that
    // window.
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (const auto* f = dynamic_cast<const WindowFrame*>(w))
            return f->window;
    return nullptr;
}

void Window::BringToFront()
{
    auto& open = Reg().open;
    auto it = std::find_if(open.begin(), open.end(), [this](const auto& w) { return w.get() == this; });
    // rotate moves this window to the front and keeps the others' order: [A, B, C] with C gives
    // [C, A, B].
    if (it != open.end() && it != open.begin())
        std::rotate(open.begin(), it, it + 1);
}

void Window::KeyPressed(QEvent* event)
{
    const std::string key = KeyText(event);
    if (key.empty()) {
        event->ignore();
        return;
    }
    // Event_KeyDown goes first; Return goes to an enabled, shown default button only when
    // Event_KeyDown left it unhandled.
    bool consumed = Guarded([&] { return Event_KeyDown(key); });
    if (!consumed && key == "\r" && defaultButton_ && defaultButton_->Enabled() && defaultButton_->Shown()) {
        PushButton* b = defaultButton_;
        Guarded([b] { b->Push(); });
        consumed = true;
    }
    // An unconsumed key stays unaccepted and goes on to the parent widget.
    event->setAccepted(consumed);
}

void Window::UpdateShown()
{
    // Each control's widget follows Shown().
    for (Control* c : order_)
        if (c->widget_)
            c->widget_->setVisible(c->Shown());
}

void Window::AddControl(std::unique_ptr<Control> control, const Design& design,
                        const std::function<void(Control&)>& setup)
{
    // Names are required and unique, because handlers and parents are found by name.
    if (design.name.empty() || Find(design.name))
        throw std::logic_error(className_ + ": a control needs a name of its own (" + design.name + ")");
    Control* c = control.get();
    c->name_ = design.name;
    c->window_ = this;
    if (!design.parent.empty()) {
        // A parent must be added before its children.
        c->parent_ = Find(design.parent);
        if (!c->parent_)
            throw std::logic_error(className_ + "." + design.name + ": no parent control " + design.parent);
    }
    c->page_ = design.page;
    c->left_ = design.left;
    c->top_ = design.top;
    c->width_ = design.width;
    c->height_ = design.height;
    c->lockBottom_ = design.lockBottom;
    c->stretchHeight_ = design.stretchHeight;
    c->visible_ = design.visible;
    c->enabled_ = design.enabled;
    // The control's events stay silent while its widget is built and setup runs.
    c->designing_ = true;
    controls_.push_back(std::move(control));
    order_.push_back(c);
    c->widget_ = c->CreateWidget(impl_->content);
    if (c->widget_) {
        // Tags the widget for KeyPreview and FocusedControl.
        c->widget_->setProperty(kControlProperty, QVariant::fromValue<void*>(c));
        c->widget_->installEventFilter(impl_->keyPreview);
        c->PlaceWidget();
        c->widget_->setEnabled(design.enabled);
        c->widget_->setVisible(c->Shown());
        // Each new widget goes on top, so later controls lie over earlier ones, the order
        // DropTarget searches in.
        c->widget_->raise();
    }
    setup(*c);
    c->designing_ = false;
    // Binds handlers registered earlier by BindHandler under control_event names; BindHandler
    // covers the other order.
    for (EventBase* e : c->Events()) {
        const std::string key = design.name + "_" + e->Name();
        auto it = handlers_.find(key);
        if (it == handlers_.end())
            continue;
        if (!e->BindAny(it->second))
            throw std::logic_error(className_ + ": handler " + key + " does not fit the event's signature");
        handlerUsed_[key] = true;
    }
    UpdateShown();
}

void Window::BindHandler(const std::string& name, std::any handler)
{
    // Stored in any case, so a control added later can still bind it.
    handlers_[name] = handler;
    handlerUsed_[name] = false;
    // The last underscore splits the name: "list_box_Change" looks for control "list_box" and
    // event "Change".
    const auto cut = name.rfind('_');
    if (cut == std::string::npos)
        return;
    if (Control* c = Find(name.substr(0, cut))) {
        if (EventBase* e = c->FindEvent(name.substr(cut + 1))) {
            if (!e->BindAny(handler))
                throw std::logic_error(className_ + ": handler " + name + " does not fit the event's signature");
            handlerUsed_[name] = true;
        }
    }
}

}  // namespace ui
