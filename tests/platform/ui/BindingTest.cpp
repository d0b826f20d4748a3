// Controls found by name, handlers bound to their events by name.
#include "platform/ui/CheckBox.h"
#include "platform/ui/PushButton.h"
#include "support/UiTestSupport.h"

namespace {

class ButtonWindow : public ui::Window {
public:
    // `setup` registers handlers before (or after) the button exists.
    explicit ButtonWindow(const std::function<void(ButtonWindow&)>& before,
                          const std::function<void(ButtonWindow&)>& after = {})
        : ui::Window("buttonWindow")
    {
        // `before` runs before the okButton exists and `after` runs once it does, so a test can
        // bind a handler at either time.
        before(*this);
        Add<ui::PushButton>(ui::Design("okButton", 10, 10, 80, 20));
        if (after)
            after(*this);
    }
    // Set by okButton_Action, which the tests bind by member pointer.
    bool okButton_Action_ran = false;
    void okButton_Action() { okButton_Action_ran = true; }
    using ui::Window::Bind;
};

TEST_F(UiTest, HandlersBindByControlAndEventNameAndMistakesFailAtConstruction)
{
    auto byMethod = ui::NewWindow<ButtonWindow>([](ButtonWindow& w) { w.Bind("okButton_Action", &ButtonWindow::okButton_Action); });
    // Push raises the button's Action, which has to reach the bound member.
    byMethod->Find<ui::PushButton>("okButton").Push();
    EXPECT_TRUE(byMethod->okButton_Action_ran);

    auto afterCreation = ui::NewWindow<ButtonWindow>([](ButtonWindow&) {}, [](ButtonWindow& w) {
        w.Bind("okButton_Action", &ButtonWindow::okButton_Action);
    });
    afterCreation->Find<ui::PushButton>("okButton").Push();
    EXPECT_TRUE(afterCreation->okButton_Action_ran);

    struct Mistake {
        const char* what;
        std::function<void(ButtonWindow&)> before;
    };
    // Each entry binds something wrong before the button is added: a handler that returns bool, a
    // control name that does not exist, or an event that a push button lacks. Constructing the
    // window must throw logic_error.
    const Mistake mistakes[] = {
        {"wrong signature", [](ButtonWindow& w) { w.Bind<bool()>("okButton_Action", [] { return true; }); }},
        {"no such control", [](ButtonWindow& w) { w.Bind<void()>("cancelButton_Action", [] {}); }},
        {"no such event", [](ButtonWindow& w) { w.Bind<void()>("okButton_Change", [] {}); }},
    };
    for (const auto& m : mistakes)
        EXPECT_THROW(ui::NewWindow<ButtonWindow>(m.before), std::logic_error) << m.what;

    // The typed Find throws for a wrong type or an unknown name. The untyped Find returns nullptr
    // for an unknown name.
    EXPECT_THROW(byMethod->Find<ui::CheckBox>("okButton"), std::logic_error);
    EXPECT_THROW(byMethod->Find<ui::PushButton>("nothing"), std::logic_error);
    EXPECT_EQ(byMethod->Find("nothing"), nullptr);
}

}  // namespace
