// Change events of controls: raised by assignments in code (also of the
// value a control already has) exactly as by the user's change, once.
#include "platform/ui/CheckBox.h"
#include "platform/ui/EditField.h"
#include "platform/ui/PopupMenu.h"
#include "platform/ui/PushButton.h"
#include "platform/ui/StaticText.h"
#include "support/UiTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

namespace {

class FormWindow : public ui::Window {
public:
    explicit FormWindow(std::vector<std::string>* log) : ui::Window("formWindow"), log_(log)
    {
        SetTitle("Form");
        SetSize(400, 300);
        // Binds an Open and a Close handler for each of the six control names, 12 in all. Each one
        // logs its own event name, so the order in which controls open and close shows in the log.
        for (const char* name : {"field", "popup", "check", "radioA", "radioB", "button"}) {
            for (const char* event : {"Open", "Close"}) {
                const std::string n = std::string(name) + "_" + event;
                Bind<void()>(n, [this, n] { log_->push_back(n); });
            }
        }
        Bind<void()>("field_TextChange", [this] { Note("field_TextChange"); });
        Bind<void()>("popup_Change", [this] { Note("popup_Change"); });
        Bind<void()>("check_Action", [this] { Note("check_Action"); });
        Bind<void()>("radioA_Action", [this] { Note("radioA_Action"); });
        Bind<void()>("radioB_Action", [this] { Note("radioB_Action"); });
        Bind<void()>("button_Action", [this] { Note("button_Action"); });
        // The values set in these Add initialisers are design values. OpenRunsControls… expects
        // them to raise no change events.
        Add<ui::EditField>(ui::Design("field", 10, 10, 100, 22),
                           [](ui::EditField& f) { f.SetText("design"); });
        Add<ui::PopupMenu>(ui::Design("popup", 10, 40, 100, 20), [](ui::PopupMenu& p) {
            p.AddRow("frame");
            p.AddRow("second");
            p.AddSeparator();
            p.AddRow("minute");
            p.SetListIndex(1);
        });
        Add<ui::CheckBox>(ui::Design("check", 10, 70, 100, 20),
                          [](ui::CheckBox& c) { c.SetCaption("Check"); });
        // radioA starts on. radioA and radioB behave as one group: the tests expect turning radioB
        // on to turn radioA off.
        Add<ui::RadioButton>(ui::Design("radioA", 10, 100, 100, 20),
                             [](ui::RadioButton& r) { r.SetCaption("A"); r.SetValue(true); });
        Add<ui::RadioButton>(ui::Design("radioB", 10, 130, 100, 20),
                             [](ui::RadioButton& r) { r.SetCaption("B"); });
        Add<ui::PushButton>(ui::Design("button", 10, 160, 100, 20),
                            [](ui::PushButton& b) { b.SetCaption("Go"); });
    }
    void Event_Open() override { log_->push_back("Window.Open"); }
    void Event_Close() override { log_->push_back("Window.Close"); }

private:
    void Note(const std::string& s) { log_->push_back(s); }
    std::vector<std::string>* log_;
};

class ControlEvents : public UiTest {};

TEST_F(ControlEvents, OpenRunsControlsInCreationOrderThenWindowAndRaisesNothingForDesignValues)
{
    auto w = ui::NewWindow<FormWindow>(&log);
    // The controls open in the order they were added, and the window opens after all of them.
    // Close follows the same order, and afterwards the window is hidden and no longer listed in
    // OpenWindows.
    EXPECT_EQ(log, (std::vector<std::string>{"field_Open", "popup_Open", "check_Open", "radioA_Open", "radioB_Open",
                                             "button_Open", "Window.Open"}));
    EXPECT_TRUE(w->Widget()->isVisible());
    EXPECT_EQ(w->Find<ui::EditField>("field").Text(), "design");
    EXPECT_EQ(w->Find<ui::PopupMenu>("popup").ListIndex(), 1);
    EXPECT_TRUE(w->Find<ui::RadioButton>("radioA").Value());

    log.clear();
    w->Close();
    EXPECT_EQ(log, (std::vector<std::string>{"field_Close", "popup_Close", "check_Close", "radioA_Close",
                                             "radioB_Close", "button_Close", "Window.Close"}));
    EXPECT_FALSE(w->Widget()->isVisible());
    EXPECT_TRUE(ui::Window::OpenWindows().empty());
}

TEST_F(ControlEvents, AssigningAValueRaisesTheChangeEventOnceAlsoWhenItIsUnchanged)
{
    auto w = ui::NewWindow<FormWindow>(&log);
    auto& field = w->Find<ui::EditField>("field");
    auto& popup = w->Find<ui::PopupMenu>("popup");
    auto& check = w->Find<ui::CheckBox>("check");
    auto& radioA = w->Find<ui::RadioButton>("radioA");
    auto& radioB = w->Find<ui::RadioButton>("radioB");

    struct Case {
        const char* what;
        std::function<void()> assign;
        std::vector<std::string> events;
    };
    // The cases run in order on the same controls, so each one sees the state the previous ones
    // left. Out-of-range row 9 leaves ListIndex at -1, and the radio cases leave B on and A off,
    // which the checks after the loop rely on.
    const Case cases[] = {
        {"text, new", [&] { field.SetText("12"); }, {"field_TextChange"}},
        {"text, same", [&] { field.SetText(field.Text()); }, {"field_TextChange"}},
        {"text, empty to empty", [&] { field.SetText(""); field.SetText(""); }, {"field_TextChange", "field_TextChange"}},
        {"row, new", [&] { popup.SetListIndex(3); }, {"popup_Change"}},
        {"row, same", [&] { popup.SetListIndex(popup.ListIndex()); }, {"popup_Change"}},
        {"row, out of range selects none", [&] { popup.SetListIndex(9); }, {"popup_Change"}},
        {"check, on", [&] { check.SetValue(true); }, {"check_Action"}},
        {"check, on again", [&] { check.SetValue(true); }, {"check_Action"}},
        {"check, off", [&] { check.SetValue(false); }, {"check_Action"}},
        {"radio, the chosen one again", [&] { radioA.SetValue(true); }, {"radioA_Action"}},
        {"radio, another one", [&] { radioB.SetValue(true); }, {"radioB_Action"}},
        {"button push", [&] { w->Find<ui::PushButton>("button").Push(); }, {"button_Action"}},
    };
    for (const auto& c : cases) {
        log.clear();
        c.assign();
        EXPECT_EQ(log, c.events) << c.what;
    }
    EXPECT_EQ(popup.ListIndex(), -1);
    EXPECT_TRUE(radioB.Value());
    EXPECT_FALSE(radioA.Value()) << "one radio button of a group is on";
}

TEST_F(ControlEvents, UserChangesRaiseTheEventOnce)
{
    auto w = ui::NewWindow<FormWindow>(&log);
    auto& field = w->Find<ui::EditField>("field");
    auto& radioB = w->Find<ui::RadioButton>("radioB");

    struct Case {
        const char* what;
        std::function<void()> act;
        std::vector<std::string> events;
    };
    // Each typed key raises its own TextChange. Setting the QComboBox's index directly counts as a
    // user change. The check box and radio button are clicked at (6,10), near the left edge of
    // their 100x20 controls.
    const Case cases[] = {
        {"typing two keys", [&] { QTest::keyClicks(field.Widget(), "ab"); }, {"field_TextChange", "field_TextChange"}},
        {"choosing a row", [&] { static_cast<QComboBox*>(w->Find("popup")->Widget())->setCurrentIndex(0); },
         {"popup_Change"}},
        {"clicking the check box", [&] { QTest::mouseClick(w->Find("check")->Widget(), Qt::LeftButton, {}, QPoint(6, 10)); },
         {"check_Action"}},
        {"clicking a radio button that is off", [&] { QTest::mouseClick(radioB.Widget(), Qt::LeftButton, {}, QPoint(6, 10)); },
         {"radioB_Action"}},
        {"clicking the button", [&] { QTest::mouseClick(w->Find("button")->Widget(), Qt::LeftButton); },
         {"button_Action"}},
    };
    for (const auto& c : cases) {
        log.clear();
        c.act();
        EXPECT_EQ(log, c.events) << c.what;
    }
    // The design text "design" with the two typed keys added after it.
    EXPECT_EQ(field.Text(), "designab");
    EXPECT_TRUE(w->Find<ui::CheckBox>("check").Value());
    EXPECT_FALSE(w->Find<ui::RadioButton>("radioA").Value());
}

TEST_F(ControlEvents, KeyDownOfAFieldSeesTypedKeysFirstAndCanSwallowThem)
{
    class DigitsWindow : public ui::Window {
    public:
        DigitsWindow() : ui::Window("digits")
        {
            // KeyDown sees each key before the field does. Returning true swallows the key. Here
            // that means every single-character key except a digit or backspace (8).
            Bind<bool(const std::string&)>("digits_KeyDown", [this](const std::string& key) {
                keys.push_back(key);
                // The cast to unsigned char keeps std::isdigit defined for characters with the
                // high bit set.
                return key.size() == 1 && !(std::isdigit(static_cast<unsigned char>(key[0])) || key[0] == 8);
            });
            Add<ui::EditField>(ui::Design("digits", 0, 0, 80, 22));
        }
        std::vector<std::string> keys;
    };
    auto w = ui::NewWindow<DigitsWindow>();
    auto& field = w->Find<ui::EditField>("digits");
    // "a" is swallowed and backspace removes "3", which leaves "12". Tab (9) is also swallowed.
    // Even so, all six keys reach the handler and are recorded.
    QTest::keyClicks(field.Widget(), "12a3");
    QTest::keyClick(field.Widget(), Qt::Key_Backspace);
    QTest::keyClick(field.Widget(), Qt::Key_Tab);
    EXPECT_EQ(field.Text(), "12");
    EXPECT_EQ(w->keys, (std::vector<std::string>{"1", "2", "a", "3", "\x08", "\x09"}));
}

}  // namespace
