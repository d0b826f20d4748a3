/*
 * Wraps a QLineEdit so its edits and key presses reach the control's TextChange and KeyDown
 * events. Text the user changes raises TextChange through FromUser, and SetText raises it
 * directly. Key presses pass through WidgetEvent, which lets menu shortcuts go to the menus before
 * it offers the remaining keys to KeyDown.
 */
#include "platform/ui/EditField.h"

#include "platform/ui/Application.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/Window.h"

#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>

namespace ui {

namespace {

// Whether a key press is the shortcut of an item of the window's menus.
bool IsMenuShortcut(const Control& c, const QKeyEvent* key)
{
    // Only keys held with Control, Alt or Meta are searched for, and a control with no owning
    // window has no menus to search.
    if (!c.Owner() || !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return false;
    MenuItem* bar = c.Owner()->MenuBar();
    if (!bar)
        return false;
    const QKeySequence pressed(key->keyCombination());
    // Searches the whole menu tree depth-first, and std::function lets the lambda call itself. An
    // item without a shortcut is skipped, but its submenus are still searched.
    std::function<bool(MenuItem&)> search = [&](MenuItem& item) {
        if (!item.KeyboardShortcut().empty() &&
            QKeySequence(QString::fromStdString(item.QtShortcut())).matches(pressed) == QKeySequence::ExactMatch)
            return true;
        for (size_t i = 0; i < item.Count(); ++i)
            if (search(item.Item(i)))
                return true;
        return false;
    };
    return search(*bar);
}

}  // namespace

QLineEdit* EditField::Line() const { return static_cast<QLineEdit*>(Widget()); }

QWidget* EditField::CreateWidget(QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setFocusPolicy(Qt::StrongFocus);
    // settingText_ is nonzero while SetText writes the widget, so text the program assigns does
    // not raise TextChange a second time from here.
    QObject::connect(e, &QLineEdit::textChanged, e, [this] {
        if (settingText_ == 0)
            FromUser([this] { Event_TextChange(); });
    });
    Watch(e);
    return e;
}

bool EditField::WidgetEvent(QObject*, QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        // Ignoring the override while reporting the event as handled keeps the field from claiming
        // the key, so it can reach the menu as a shortcut.
        if (IsMenuShortcut(*this, static_cast<QKeyEvent*>(event))) {
            event->ignore();
            return true;
        }
        return false;
    }
    if (event->type() != QEvent::KeyPress || Designing())
        return false;
    const std::string key = KeyText(event);
    // Keys for which KeyText yields no text are left to the widget.
    if (key.empty())
        return false;
    return Event_KeyDown(key);
}

std::string EditField::Text() const { return Line()->text().toStdString(); }

void EditField::SetText(const std::string& text)
{
    ++settingText_;
    Line()->setText(QString::fromStdString(text));
    --settingText_;
    if (!Designing())
        Event_TextChange();
}

int EditField::SelStart() const
{
    const QLineEdit* e = Line();
    // With no selection, the start is the cursor position, and SelLength is 0.
    return e->hasSelectedText() ? e->selectionStart() : e->cursorPosition();
}

void EditField::SetSelStart(int start)
{
    Line()->setCursorPosition(start);
}

int EditField::SelLength() const { return Line()->hasSelectedText() ? int(Line()->selectedText().size()) : 0; }

void EditField::SetSelLength(int length)
{
    // The start is read before the selection changes, and a length of zero or less collapses the
    // selection to a caret there. For example, start 3 with length 4 selects characters 3 to 6.
    const int start = SelStart();
    if (length <= 0)
        Line()->setCursorPosition(start);
    else
        Line()->setSelection(start, length);
}

std::string EditField::SelText() const { return Line()->selectedText().toStdString(); }

void EditField::SetTextSize(int size)
{
    style_.size = size;
    style_.ApplyTo(Widget());
}

bool EditField::ReadOnly() const { return Line()->isReadOnly(); }
void EditField::SetReadOnly(bool readOnly) { Line()->setReadOnly(readOnly); }

void EditField::Cut() { Line()->cut(); }
void EditField::Copy() { Line()->copy(); }
void EditField::Paste() { Line()->paste(); }
void EditField::Clear()
{
    // Deletes only a selection; with none, the text is unchanged.
    if (Line()->hasSelectedText())
        Line()->del();
}
void EditField::SelectAll() { Line()->selectAll(); }

void EditField::Describe(ControlState& state) const { state.text = Text(); }

}  // namespace ui
