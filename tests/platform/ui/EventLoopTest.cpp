// Hand-overs to the event loop: a window closed while a handler yields or
// shows a dialog stays until the handler has returned, the code after the
// hand-over learns that its window closed, and an update that yields never
// runs inside another run of itself.
#include "platform/ui/EventLoop.h"
#include "platform/ui/PushButton.h"
#include "platform/ui/SerialUpdate.h"
#include "support/UiTestSupport.h"

#include <QCoreApplication>
#include <QTimer>

#include <stdexcept>

namespace {

class Plain : public ui::Window {
public:
    Plain() : ui::Window("plain")
    {
        SetTitle("Plain");
        Add<ui::PushButton>(ui::Design("button", 10, 10, 80, 20));
    }
};

class EventLoopTest : public UiTest {
protected:
    // Lets the event loop run its waiting events, timers of 0 ms included.
    static void Turn()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
};

TEST_F(EventLoopTest, AWindowClosedDuringAHandOverStaysUntilTheOutermostOneEnds)
{
    // Each way a handler hands over, alone and nested in another.
    struct Case {
        const char* name;
        std::function<void(const std::function<void()>& meanwhile)> handOver;
    };
    const Case cases[] = {
        {"a yield",
         [](const std::function<void()>& meanwhile) {
             QTimer::singleShot(0, meanwhile);
             ui::YieldToEventLoop();
         }},
        {"a dialog",
         [this](const std::function<void()>& meanwhile) {
             dialogs->whileShown = [meanwhile](const ScriptedDialogs::Record&) { meanwhile(); };
             ui::MsgBox("Working");
             dialogs->whileShown = nullptr;
         }},
        {"a dialog inside a yield",
         [this](const std::function<void()>& meanwhile) {
             QTimer::singleShot(0, [this, meanwhile] {
                 dialogs->whileShown = [meanwhile](const ScriptedDialogs::Record&) { meanwhile(); };
                 ui::MsgBox("Working");
                 dialogs->whileShown = nullptr;
                 // The dialog is over, the yield is not: still there.
                 ui::Window::ReleaseClosedWindows();
                 Turn();
             });
             ui::YieldToEventLoop();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::weak_ptr<Plain> weak;
        {
            auto w = ui::NewWindow<Plain>();
            weak = w;
        }
        Plain* w = weak.lock().get();
        ASSERT_TRUE(w);
        c.handOver([w] {
            w->Close();
            // However the toolkit gets to it, nothing is freed now.
            ui::Window::ReleaseClosedWindows();
            Turn();
        });
        ASSERT_FALSE(weak.expired());
        EXPECT_FALSE(w->IsOpen());
        EXPECT_EQ(w->Find("button")->Name(), "button");  // its controls too
        Turn();
        EXPECT_TRUE(weak.expired());
    }
}

TEST_F(EventLoopTest, TheCodeAfterAYieldLearnsThatItsWindowClosedOrTheProgramQuits)
{
    auto w = ui::NewWindow<Plain>();
    EXPECT_TRUE(ui::YieldToEventLoop(*w));

    QTimer::singleShot(0, [&] { w->Close(); });
    EXPECT_FALSE(ui::YieldToEventLoop(*w));

    // A yield inside the window's own Close counts as closing.
    auto closing = ui::NewWindow<Plain>();
    bool goOn = true;
    closing->Find<ui::PushButton>("button").Close.Bind([&] { goOn = ui::YieldToEventLoop(*closing); });
    closing->Close();
    EXPECT_FALSE(goOn);

    auto other = ui::NewWindow<Plain>();
    EXPECT_FALSE(ui::ProgramClosing());
    QTimer::singleShot(0, [&] { app->Quit(); });
    EXPECT_FALSE(ui::YieldToEventLoop(*other));
    EXPECT_TRUE(ui::ProgramClosing());
}

TEST_F(EventLoopTest, AnUpdateAskedForWhileItRunsRunsAgainAfterwardsNotInside)
{
    ui::SerialUpdate update;
    int state = 1;
    std::vector<int> shown;  // what each pass ended with
    int depth = 0, deepest = 0;
    std::function<void()> request = [&] {
        update.Run([&] {
            deepest = std::max(deepest, ++depth);
            const int seen = state;
            for (int i = 0; i < 3; ++i) {
                ui::YieldToEventLoop();
                if (update.Superseded()) {
                    --depth;
                    return true;
                }
            }
            shown.push_back(seen);
            --depth;
            return true;
        });
    };
    // Two changes arrive while the first pass yields, each asking again.
    QTimer::singleShot(0, [&] { state = 2; request(); });
    QTimer::singleShot(0, [&] { state = 3; request(); });
    request();
    EXPECT_EQ(deepest, 1);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), 3);
    EXPECT_FALSE(update.Running());

    // A pass that says the work is over ends it, requests or not; one that
    // throws leaves the update ready for the next request.
    int passes = 0;
    update.Run([&] {
        ++passes;
        update.Run([] { return true; });
        return false;
    });
    EXPECT_EQ(passes, 1);
    EXPECT_THROW(update.Run([]() -> bool { throw std::runtime_error("broken"); }), std::runtime_error);
    EXPECT_TRUE(update.Run([] { return true; }));
}

}  // namespace
