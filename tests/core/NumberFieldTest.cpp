// Digits-only fields: the typed-key filter, pasted text, Select All.
#include "core/MenuBar1.h"
#include "core/SelectAllNumbers.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/Window.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace {

class FieldWindow : public ui::Window {
public:
    FieldWindow() : ui::Window("FieldWindow")
    {
        SetSize(200, 60);
        field = &Add<SelectAllNumbers>(ui::Design("segmentTime", 10, 10, 41, 22));
    }
    SelectAllNumbers* field = nullptr;
};

// The field in a window that shows the program's menu bar, as the split
// window's fields are. The window notes what the field had selected when
// Select All reached it: the command passes the focused control first, and
// the field's handler lets it go on.
class MenuBar1Window : public FieldWindow {
public:
    MenuBar1Window()
    {
        SetMenuBar(MenuBar1::Instance());
        AddMenuHandler("EditSelectAll", [this] {
            selectedAtSelectAll.push_back(field->SelText());
            return false;
        });
    }
    std::vector<std::string> selectedAtSelectAll;
};

template <class W = FieldWindow> struct Opened {
    Opened() : window(ui::NewWindow<W>()), field(*window->field) {}
    ~Opened() { window->Close(); }
    std::shared_ptr<W> window;
    SelectAllNumbers& field;
};

// A key typed into the field: a text of printable characters or a special key.
using Typed = std::variant<const char*, Qt::Key>;

void Type(QWidget* w, const std::vector<Typed>& keys)
{
    for (const Typed& k : keys) {
        if (const auto* text = std::get_if<const char*>(&k))
            QTest::keyClicks(w, *text);
        else
            QTest::keyClick(w, std::get<Qt::Key>(k));
    }
}

TEST(NumberField, TypedKeysPassOnlyDigitsAndEditingKeys)
{
    struct Case {
        const char* initial;
        int cursor;
        std::vector<Typed> keys;
        const char* text;
    };
    const Case cases[] = {
        {"", 0, {"12a3"}, "123"},
        {"", 0, {"4 -.+,eE/x9"}, "49"},
        {"123", 3, {Qt::Key_Backspace}, "12"},
        {"123", 0, {Qt::Key_Delete}, "23"},
        // the arrow keys are swallowed, so the cursor stays at the end
        {"12", 2, {Qt::Key_Left, Qt::Key_Left, "3"}, "123"},
        {"12", 0, {Qt::Key_Right, "3"}, "312"},
        {"12", 2, {Qt::Key_Up, Qt::Key_Home, Qt::Key_Tab, "0"}, "120"},
        {"7", 1, {Qt::Key_Return, "8"}, "78"},
    };
    for (const Case& c : cases) {
        Opened<> w;
        w.field.SetText(c.initial);
        w.field.SetSelStart(c.cursor);
        Type(w.field.Widget(), c.keys);
        EXPECT_EQ(w.field.Text(), c.text) << "from \"" << c.initial << "\"";
    }
}

TEST(NumberField, PastedAndAssignedTextIsNotFiltered)
{
    Opened<> w;
    w.field.SetText("1x");
    EXPECT_EQ(w.field.Text(), "1x");
    QApplication::clipboard()->setText("a2b");
    w.field.SetSelStart(2);
    w.field.Paste();
    EXPECT_EQ(w.field.Text(), "1xa2b");
}

TEST(SelectAllNumbers, EnablesSelectAllOnlyWithText)
{
    auto bar = std::make_shared<ui::MenuBar>();
    auto& edit = bar->Append(std::make_shared<ui::MenuItem>("EditMenu", "&Edit"));
    auto& selectAll = edit.Append(std::make_shared<ui::MenuItem>("EditSelectAll", "Select All", "Cmd+A"));
    Opened<> w;
    w.window->SetMenuBar(bar);

    selectAll.Disable();
    w.field.SetText("");
    w.field.Event_EnableMenuItems();
    EXPECT_FALSE(selectAll.Enabled());

    w.field.SetText("5");
    w.field.Event_EnableMenuItems();
    EXPECT_TRUE(selectAll.Enabled());

    // an empty field leaves an enabled item as it is
    w.field.SetText("");
    w.field.Event_EnableMenuItems();
    EXPECT_TRUE(selectAll.Enabled());
}

TEST(SelectAllNumbers, SelectAllSelectsTheWholeTextWhateverWasSelected)
{
    struct Case {
        int selStart;
        int selLength;
    };
    const Case cases[] = {{0, 0}, {5, 0}, {1, 2}, {3, 2}, {0, 5}};
    for (const Case& c : cases) {
        Opened<> w;
        w.field.SetText("12345");
        w.field.SetSelStart(c.selStart);
        w.field.SetSelLength(c.selLength);
        // the field answers the menu item EditSelectAll while it has the focus
        const std::optional<bool> result = w.field.RunMenuHandler("EditSelectAll");
        ASSERT_TRUE(result.has_value());
        EXPECT_FALSE(*result);
        EXPECT_EQ(w.field.SelStart(), 0);
        EXPECT_EQ(w.field.SelLength(), 5);
        EXPECT_EQ(w.field.SelText(), "12345");
    }
}

// Ctrl+A typed into the focused field goes through MenuBar1's Edit > Select
// All to the field's handler, not to the text box's own select-all.
TEST(SelectAllNumbers, CtrlAThroughMenuBar1SelectsTheWholeText)
{
    Opened<MenuBar1Window> w;
    w.window->Widget()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.window->Widget(), 60000));
    w.field.SetText("12345");
    w.field.SetSelStart(2);
    w.field.SetFocus();
    ASSERT_TRUE(w.field.HasFocus());
    QTest::keyClick(w.field.Widget(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(w.window->selectedAtSelectAll, std::vector<std::string>{"12345"});
    EXPECT_EQ(w.field.Text(), "12345");
    EXPECT_EQ(w.field.SelStart(), 0);
    EXPECT_EQ(w.field.SelText(), "12345");
}

} // namespace
