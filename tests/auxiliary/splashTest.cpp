/*
 * Tests the start window: its layout, its logo with and without picture files, its version label,
 * how its two task buttons reach the split and fuse window factories, its one-window rule and
 * where it reopens. The StartWindow fixture drops loaded pictures, sets up an empty preferences
 * table and clears both global window references. It then swaps the four split and fuse factory
 * slots for lambdas that append a label to `opened`, so a test reads what a press asked for
 * without building those windows. The destructor undoes all of this so nothing carries into the
 * next test.
 */
#include "auxiliary/splash.h"

#include "BuildSettings.h"
#include "core/Globals.h"
#include "core/Pictures.h"
#include "core/Preferences.h"
#include "core/WindowFactories.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/PushButton.h"
#include "platform/ui/StaticText.h"
#include "support/ScopedEnv.h"
#include "support/UiTestSupport.h"
#include "support/WindowToken.h"

#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QTemporaryDir>

#include <memory>
#include <string>
#include <vector>

using testing_support::WindowToken;

namespace {

class StartWindow : public UiTest {
protected:
    StartWindow()
    {
        // Pictures loaded by an earlier test are dropped, so a test that points the resource
        // folder elsewhere is not served an earlier load.
        ReleasePictures();
        // An empty table holds no stored window position, so the start window opens centred unless
        // a test saves one first.
        Preferences::PrefTable = std::make_unique<ui::Dictionary>();
        Globals::splitWin = nullptr;
        Globals::fuseWin = nullptr;
        // The split and fuse windows' slots record what they are asked.
        WindowFactories::newSplit = [this] { opened.push_back("new split"); return WindowToken<splitClip>(); };
        WindowFactories::showSplit = [this](const std::shared_ptr<splitClip>& w) {
            // The label depends on whether the window handed in is the one held in the global
            // reference; any other window is recorded under its own label so the expected lists
            // would catch it.
            opened.push_back(w == Globals::splitWin ? "show split" : "show another split");
        };
        WindowFactories::newFuse = [this] { opened.push_back("new fuse"); return WindowToken<fuseClips>(); };
        WindowFactories::showFuse = [this](const std::shared_ptr<fuseClips>& w) {
            opened.push_back(w == Globals::fuseWin ? "show fuse" : "show another fuse");
        };
    }
    // The slots capture this fixture, so they are cleared before it goes away; a later call would
    // otherwise reach a destroyed object.
    ~StartWindow() override
    {
        WindowFactories::newSplit = nullptr;
        WindowFactories::showSplit = nullptr;
        WindowFactories::newFuse = nullptr;
        WindowFactories::showFuse = nullptr;
        Globals::splitWin = nullptr;
        Globals::fuseWin = nullptr;
        Preferences::PrefTable.reset();
        ReleasePictures();
    }

    // Looks up the named bevel button on the window and pushes it the way a click would.
    static void Press(splash& w, const char* button) { w.Find<ui::BevelButton>(button).Push(); }

    // Labels appended by the factory slots, in the order the slots were called; tests clear it
    // before the presses they check.
    std::vector<std::string> opened;
};

TEST_F(StartWindow, ShowsTheLogoTheVersionAndTheTwoTasks)
{
    auto w = splash::Instance();
    EXPECT_EQ(w->Title(), "Corvantel by Tessaroam");
    EXPECT_EQ(w->Width(), 580);
    EXPECT_EQ(w->Height(), 301);
    EXPECT_FALSE(w->Resizable());
    EXPECT_TRUE(w->IsOpen());

    const std::string version = std::string("Version: ") + BuildSettings::ShortVersion;
    // Each row gives name, kind, left, top, width and height; the version label alone names
    // Canvas1 in the next field, while the task texts and buttons leave it empty.
    ExpectControls(*w, {
        {"Canvas1", "Canvas", 0, 0, 581, 158},
        {"StaticText3", "StaticText", 438, 14, 122, 20, "Canvas1", version.c_str()},
        {"StaticText1", "StaticText", 172, 173, 388, 40, "",
         "Split a single movie clip into multiple segments for easy distribution over the internet or on CDs."},
        {"StaticText2", "StaticText", 172, 241, 388, 40, "", "Fuse multiple movie segments into one continuous movie."},
        {"Separator1", "Separator", 222, 225, 288, 4},
        {"BevelButton1", "BevelButton", 20, 173, 140, 40, "", "Split Clip"},
        {"BevelButton3", "BevelButton", 20, 241, 140, 40, "", "Fuse Clips"},
    });
    const auto& label = w->Find<ui::StaticText>("StaticText3");
    EXPECT_EQ(label.TextSize(), 12);
    EXPECT_EQ(label.Alignment(), ui::TextAlign::Right);
    // Both task descriptions use 14-point multiline text; streaming the name tells which of the
    // two failed.
    for (const char* task : {"StaticText1", "StaticText2"}) {
        EXPECT_EQ(w->Find<ui::StaticText>(task).TextSize(), 14) << task;
        EXPECT_TRUE(w->Find<ui::StaticText>(task).Multiline()) << task;
    }

    // The logo at its own size, its rounded corners cut away by the mask:
    // the corner shows what lies below, the middle the dark logo.
    const auto& backdrop = w->Find<ui::Canvas>("Canvas1").Backdrop();
    // Stops here on a missing backdrop, since the size checks below would read through a null
    // pointer.
    ASSERT_TRUE(backdrop);
    EXPECT_EQ(backdrop->Width(), 581);
    EXPECT_EQ(backdrop->Height(), 158);
    // Pixel (0,0) lies in a corner cut away by the mask, so it shows the white beneath; (290,6)
    // lies in the logo near its top centre, and a lightness under 100 on Qt's 0 to 255 scale marks
    // it as dark.
    const QImage shown = w->Find<ui::Canvas>("Canvas1").Render();
    EXPECT_EQ(shown.pixelColor(0, 0), QColor(Qt::white));
    const QColor middle = shown.pixelColor(290, 6);
    EXPECT_LT(middle.lightness(), 100) << middle.name().toStdString();
}

TEST_F(StartWindow, OpensWithoutItsPictures)
{
    // An empty temporary folder as the resource folder leaves no picture files to find; the window
    // must still open, with no backdrop and the version label unchanged.
    QTemporaryDir empty;
    ASSERT_TRUE(empty.isValid());
    testing_support::ScopedEnv resources("CORVANTEL_RESOURCES", empty.path().toUtf8().constData());
    auto w = splash::Instance();
    EXPECT_TRUE(w->IsOpen());
    EXPECT_FALSE(w->Find<ui::Canvas>("Canvas1").Backdrop());
    EXPECT_EQ(w->Find<ui::StaticText>("StaticText3").Text(), std::string("Version: ") + BuildSettings::ShortVersion);
}

TEST_F(StartWindow, TheVersionIsTheApplicationsShortVersionAsItStands)
{
    // The empty string must give "Version: " with nothing after it, and the spaced value must
    // appear unaltered. Closing and releasing after each value makes the next Instance build a new
    // window rather than return the open one.
    for (const char* version : {"2.0", "", "1.2.3 beta"}) {
        SCOPED_TRACE(version);
        app->shortVersion = version;
        auto w = splash::Instance();
        EXPECT_EQ(w->Find<ui::StaticText>("StaticText3").Text(), std::string("Version: ") + version);
        w->Close();
        ui::Window::ReleaseClosedWindows();
    }
}

TEST_F(StartWindow, EachButtonBringsUpOneWindowAndLeavesTheStartWindowOpen)
{
    auto w = splash::Instance();
    // For each button, the first press calls the new factory; the second finds the global
    // reference set and calls the show slot with that same window.
    const struct { const char* button; const char* made; const char* shown; } buttons[] = {
        {"BevelButton1", "new split", "show split"},
        {"BevelButton3", "new fuse", "show fuse"},
    };
    for (const auto& b : buttons) {
        SCOPED_TRACE(b.button);
        opened.clear();
        Press(*w, b.button);
        Press(*w, b.button);
        EXPECT_EQ(opened, (std::vector<std::string>{b.made, b.shown}));
        EXPECT_TRUE(w->IsOpen());
    }
    // Both references stay set after the loop, which the reset and the close checks below rely on.
    ASSERT_TRUE(Globals::splitWin);
    ASSERT_TRUE(Globals::fuseWin);

    // Closed windows clear their reference; the next press makes a fresh one.
    Globals::splitWin = nullptr;
    Globals::fuseWin = nullptr;
    opened.clear();
    Press(*w, "BevelButton1");
    Press(*w, "BevelButton3");
    EXPECT_EQ(opened, (std::vector<std::string>{"new split", "new fuse"}));

    // Closing the start window leaves the windows it brought up alone.
    const auto split = Globals::splitWin;
    const auto fuse = Globals::fuseWin;
    // value_or(false) counts a command that no handler took as a failure.
    EXPECT_TRUE(w->RunMenuHandler("FileClose").value_or(false));
    EXPECT_FALSE(w->IsOpen());
    EXPECT_EQ(Globals::splitWin, split);
    EXPECT_EQ(Globals::fuseWin, fuse);
}

TEST_F(StartWindow, OneWindowAtATimeClosedByFileClose)
{
    // A second Instance call while the window is open returns the same window; after the
    // application's FileClose, the next call builds a new one.
    auto first = splash::Instance();
    EXPECT_EQ(splash::Instance(), first);
    ui::Application::DoMenuCommand("FileClose");
    EXPECT_FALSE(first->IsOpen());
    auto next = splash::Instance();
    EXPECT_NE(next, first);
    EXPECT_TRUE(next->IsOpen());
}

TEST_F(StartWindow, RemembersItsPlaceWhileATitleBarThereCanBeReached)
{
    // Headless there is one screen; with nothing stored the window opens
    // centred on it.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    auto w = splash::Instance();
    // On a screen 1920 wide starting at x 0, (1920 − 580) / 2 gives a left edge of 670; the top is
    // taken from the window itself as the reference for the later checks.
    const int centredLeft = screen.x() + (screen.width() - 580) / 2;
    EXPECT_EQ(w->Left(), centredLeft);
    const int centredTop = w->Top();

    w->SetLeft(60);
    w->SetTop(90);
    w->Close();
    // Closing stores the position as "left,top" under the window title followed by " Position".
    EXPECT_EQ(Preferences::LoadPref("Corvantel by Tessaroam Position"), "60,90");
    w = splash::Instance();
    EXPECT_EQ(w->Left(), 60);
    EXPECT_EQ(w->Top(), 90);
    w->Close();

    // Stored on a monitor that is gone: the window opens centred again.
    for (const char* gone : {"3000,90", "60,-400", "-600,90"}) {
        Preferences::SavePref("Corvantel by Tessaroam Position", gone);
        w = splash::Instance();
        EXPECT_EQ(w->Left(), centredLeft) << gone;
        EXPECT_EQ(w->Top(), centredTop) << gone;
        w->Close();
    }
}

} // namespace
