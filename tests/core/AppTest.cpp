/*
 * Tests the application object: what the launch opens for each stored launch value, how the export
 * format table is filled, what a first start writes, how menu commands and shortcuts reach their
 * handlers, which menu items get enabled, and how quitting and an escaping exception end a run.
 * The fixture points XDG_CONFIG_HOME at a temporary folder, so each test starts with its own
 * preferences file. It fills every window factory slot with a lambda that records the request
 * together with the number of export formats and whether the preferences table existed at that
 * moment, letting tests check the order of launch steps. The helpers read and write that file as
 * raw bytes, where each entry is key, tab, value, carriage return.
 */
#include "core/App.h"
#include "core/FormatPopup.h"
#include "core/Globals.h"
#include "core/Main.h"
#include "core/MenuBar1.h"
#include "core/Preferences.h"
#include "core/WindowFactories.h"

#include "BuildSettings.h"
#include "platform/media/codec/ExportComponent.h"
#include "platform/ui/Dispatch.h"
#include "platform/ui/Window.h"
#include "support/RecordingDesktop.h"
#include "support/ScopedEnv.h"
#include "support/ScriptedDialogs.h"
#include "support/WindowToken.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

using testing_support::RecordingDesktop;
using testing_support::ScopedEnv;
using testing_support::WindowToken;

namespace {

// A window whose Close stores a setting, the way the program's windows store
// theirs, and which holds a format popup.
class SettingsWindow : public ui::Window {
public:
    SettingsWindow() : ui::Window("SettingsWindow")
    {
        SetTitle("Settings");
        // The quit test sets this popup to index 14 and expects exportFormat 14 in the saved file.
        Add<FormatPopup>(ui::Design("FormatPop", 10, 10, 200, 20));
    }
    // The entry reaches the file only if the window is closed before the preferences are written,
    // which is what the quit test checks.
    void Event_Close() override { Preferences::SavePref("windowSetting", "stored at close"); }
    FormatPopup& Popup() { return Find<FormatPopup>("FormatPop"); }
};

class PlainWindow : public ui::Window {
public:
    PlainWindow() : ui::Window("PlainWindow") { SetTitle("Plain"); }
};

// Resets all eight factory slots; called before the fixture fills them and after each test, so no
// lambda capturing a former fixture stays reachable.
void clearSlots()
{
    WindowFactories::splash = nullptr;
    WindowFactories::newSplit = nullptr;
    WindowFactories::showSplit = nullptr;
    WindowFactories::newFuse = nullptr;
    WindowFactories::showFuse = nullptr;
    WindowFactories::prefs = nullptr;
    WindowFactories::about = nullptr;
    WindowFactories::updateCheck = nullptr;
}

class AppTest : public ::testing::Test {
protected:
    // Members are built in declaration order, so dir_ exists before env_ reads its path.
    AppTest() : env_("XDG_CONFIG_HOME", dir_.path().toUtf8().constData())
    {
        // Module state is released on entry and again in the destructor, so one test's launch
        // cannot see another's tables or windows.
        ReleaseModuleState();
        clearSlots();
        // Every slot records what it was asked to do, together with what the
        // launch sequence had prepared by then.
        auto note = [this](const std::string& what) {
            opened.push_back(what);
            formatsAtOpen.push_back(Globals::ExporterTypes.size());
            tableLoadedAtOpen.push_back(Preferences::PrefTable != nullptr);
        };
        WindowFactories::splash = [note] { note("splash"); };
        WindowFactories::newSplit = [note] { note("new split"); return WindowToken<splitClip>(); };
        WindowFactories::showSplit = [note](const std::shared_ptr<splitClip>& w) {
            note(w == Globals::splitWin ? "show split" : "show another split");
        };
        WindowFactories::newFuse = [note] { note("new fuse"); return WindowToken<fuseClips>(); };
        WindowFactories::showFuse = [note](const std::shared_ptr<fuseClips>& w) {
            note(w == Globals::fuseWin ? "show fuse" : "show another fuse");
        };
        WindowFactories::prefs = [note] { note("prefs"); };
        WindowFactories::about = [note] { note("about"); };
        WindowFactories::updateCheck = [note](bool showNegative) {
            note(showNegative ? "update check" : "silent update check");
        };
        // Runs only after every slot is filled, so any window the preparation requests is
        // recorded.
        PrepareApp(app_);
    }
    ~AppTest() override
    {
        // Every open window is closed and then released before the slots are cleared.
        for (auto& w : ui::Window::OpenWindows())
            w->Close();
        ui::Window::ReleaseClosedWindows();
        clearSlots();
        ReleaseModuleState();
    }

    // The preferences file inside the temporary folder that XDG_CONFIG_HOME points at.
    std::string path() const { return dir_.path().toStdString() + "/Corvantel Preferences"; }
    std::string file() const
    {
        std::ifstream in(path(), std::ios::binary);
        // Reads the whole file; a missing file makes the stream fail and yields an empty string.
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // Binary mode writes the carriage returns unchanged.
    void putFile(const std::string& bytes) const { std::ofstream(path(), std::ios::binary) << bytes; }

    QTemporaryDir dir_;
    ScopedEnv env_;
    App app_;
    std::vector<std::string> opened;
    // These two lists gain one entry per slot call, parallel to opened.
    std::vector<size_t> formatsAtOpen;
    std::vector<bool> tableLoadedAtOpen;
};

TEST_F(AppTest, LaunchValueOpensItsWindowAfterFormatsAndPreferencesAreReady)
{
    struct Case {
        const char* what;
        std::optional<std::string> file; // none: first start
        std::vector<std::string> opened;
    };
    // launchWindow 1 opens the fuse window and 2 the split window, with "1.0" counting as 1; a
    // missing, empty, textual, fractional, negative or other value opens the start window. The
    // silent update check runs, before the window opens, only when checkUpdates is exactly 1; a
    // first start writes checkUpdates 1, so it checks too.
    const Case cases[] = {
        {"first start", std::nullopt, {"silent update check", "splash"}},
        {"missing", "checkUpdates\t0\r", {"splash"}},
        {"empty", "launchWindow\t\r", {"splash"}},
        {"text", "launchWindow\tfuse\r", {"splash"}},
        {"0", "launchWindow\t0\rcheckUpdates\t1\r", {"silent update check", "splash"}},
        {"1", "launchWindow\t1\r", {"new fuse"}},
        {"1.0", "launchWindow\t1.0\r", {"new fuse"}},
        {"2", "launchWindow\t2\r", {"new split"}},
        // Values that name no window open the start window: a program with
        // no window has no menu bar to use or quit it.
        {"3, Nothing", "launchWindow\t3\r", {"splash"}},
        {"7", "launchWindow\t7\r", {"splash"}},
        {"abc", "launchWindow\tabc\r", {"splash"}},
        {"2.5", "launchWindow\t2.5\r", {"splash"}},
        {"-1", "launchWindow\t-1\r", {"splash"}},
        {"update check needs exactly 1", "launchWindow\t3\rcheckUpdates\ttrue\r", {"splash"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case restarts from released state and a deleted file; leaving the file absent is
        // what makes a first start.
        ReleaseModuleState();
        std::filesystem::remove(path());
        if (c.file)
            putFile(*c.file);
        opened.clear();
        formatsAtOpen.clear();
        tableLoadedAtOpen.clear();

        app_.Event_Open();

        EXPECT_EQ(opened, c.opened);
        for (size_t i = 0; i < opened.size(); ++i) {
            // At least the 18 fixed rows (17 formats and the "--" separator at index 17) and the
            // preferences table must exist before any window is requested.
            EXPECT_GE(formatsAtOpen[i], 18u);
            EXPECT_TRUE(tableLoadedAtOpen[i]);
        }
        // A global window reference is set only when the launch opened that very window.
        EXPECT_EQ(Globals::fuseWin != nullptr, c.opened == std::vector<std::string>{"new fuse"});
        EXPECT_EQ(Globals::splitWin != nullptr, c.opened == std::vector<std::string>{"new split"});
        EXPECT_EQ(Globals::ExporterTypes.at(17).Title, "--");
    }
}

TEST_F(AppTest, LaunchOfAWindowWithoutItsFactoryOpensTheStartWindow)
{
    for (const char* value : {"1", "2"}) {
        SCOPED_TRACE(value);
        ReleaseModuleState();
        putFile(std::string("launchWindow\t") + value + "\r");
        // std::exchange empties the slot and keeps the old lambda, which is restored after the
        // case so the next one has its factories.
        auto newFuse = std::exchange(WindowFactories::newFuse, nullptr);
        auto newSplit = std::exchange(WindowFactories::newSplit, nullptr);
        opened.clear();
        app_.Event_Open();
        EXPECT_EQ(opened, std::vector<std::string>{"splash"});
        WindowFactories::newFuse = newFuse;
        WindowFactories::newSplit = newSplit;
    }
}

TEST_F(AppTest, OpenListsTheInstalledComponentsOnceAfterTheFixedRows)
{
    app_.Event_Open();
    // Titles of the 18 fixed rows; insert().second is false for a component whose name is already
    // present, whether fixed or enumerated earlier, so expected holds only new names in
    // enumeration order.
    std::set<std::string> titles;
    for (size_t i = 0; i < 18; ++i)
        titles.insert(Globals::ExporterTypes.at(i).Title);
    std::vector<std::string> expected;
    for (const media::ExportComponent& c : media::InstalledExportComponents())
        if (titles.insert(c.name).second)
            expected.push_back(c.name);
    std::vector<std::string> listed;
    for (size_t i = 18; i < Globals::ExporterTypes.size(); ++i) {
        listed.push_back(Globals::ExporterTypes[i].Title);
        // Appended rows carry no file extension.
        EXPECT_EQ(Globals::ExporterTypes[i].Extension, "");
    }
    // Keeps the test from passing with nothing to compare when no export components are installed.
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(listed, expected);
}

TEST_F(AppTest, FirstStartWritesTheDefaultsAndQuitAddsTheEmptyEntry)
{
    app_.Event_Open();
    // A first start writes exactly these four entries in this order; closing the application then
    // appends an entry with empty key and value.
    const std::string defaults = "selfContained\t1\rlaunchWindow\t0\rtimedSegments\t1\rcheckUpdates\t1\r";
    EXPECT_EQ(file(), defaults);
    app_.Event_Close();
    EXPECT_EQ(file(), defaults + "\t\r");
}

TEST_F(AppTest, MenuCommandsReachTheirHandlers)
{
    app_.Event_Open();
    opened.clear();

    struct Step {
        const char* command;
        std::vector<std::string> opened;
        std::vector<std::string> urls;
    };
    // Split and fuse commands create a window on first use and show it on the second. About and
    // the update check call their slots on each use, the check now with showNegative set. The help
    // items open addresses and no window.
    const Step steps[] = {
        {"FileSplitClip", {"new split"}, {}},
        {"FileSplitClip", {"show split"}, {}},
        {"FileFuseClips", {"new fuse"}, {}},
        {"FileFuseClips", {"show fuse"}, {}},
        {"AppleAbout", {"about"}, {}},
        {"AppleAbout", {"about"}, {}},
        {"AppleCorvantelPreferences", {"prefs"}, {}},
        {"HelpCheckforupdate", {"update check"}, {}},
        {"HelpCheckforupdate", {"update check"}, {}},
        {"HelpReportabug", {}, {std::string("mailto:") + BuildSettings::SupportMail}},
        {"HelpVisitwebsite", {}, {BuildSettings::ProductUrl}},
        {"HelpCorvantelDocumentation", {}, {BuildSettings::DocsUrl}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.command);
        // Made inside the loop, so each step's recorder holds only the URLs that step asked to
        // open.
        RecordingDesktop desktop;
        opened.clear();
        ui::Application::DoMenuCommand(step.command);
        EXPECT_EQ(opened, step.opened);
        EXPECT_EQ(desktop.urls, step.urls);
    }

    // A closed window clears its reference; the next command makes a new one.
    for (const char* command : {"FileSplitClip", "FileFuseClips"}) {
        Globals::splitWin.reset();
        Globals::fuseWin.reset();
        opened.clear();
        ui::Application::DoMenuCommand(command);
        EXPECT_EQ(opened.size(), 1u);
        // rfind("new ", 0) is 0 only when the label begins with "new ".
        EXPECT_EQ(opened.at(0).rfind("new ", 0), 0u) << command;
    }
}

TEST_F(AppTest, ShortcutsInAWindowRunTheApplicationCommands)
{
    auto window = ui::NewWindow<PlainWindow>();
    // Key events reach the application's shortcuts only in the active window, so the test waits
    // for that first.
    window->Widget()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window->Widget()));
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        std::vector<std::string> opened;
    };
    // Ctrl+Shift+S splits and Ctrl+Shift+F fuses; the second Ctrl+Shift+S shows the split window
    // already made; plain Ctrl+S requests nothing.
    const Case cases[] = {
        {Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier, {"new split"}},
        {Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier, {"show split"}},
        {Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier, {"new fuse"}},
        {Qt::Key_S, Qt::ControlModifier, {}},
    };
    for (const Case& c : cases) {
        opened.clear();
        QTest::keyClick(window->Widget(), c.key, c.modifiers);
        EXPECT_EQ(opened, c.opened) << QKeySequence(c.key | c.modifiers).toString().toStdString();
    }
}

TEST_F(AppTest, EnableMenuItemsEnablesTheHelpAndAboutItemsOnly)
{
    // Five items are disabled first so the check sees the handler turn four back on while
    // FileClose stays off.
    for (const char* name : {"AppleAbout", "HelpCheckforupdate", "HelpVisitwebsite", "HelpReportabug", "FileClose"})
        MenuBar1::Instance()->Find(name)->SetEnabled(false);
    app_.Event_EnableMenuItems();
    for (const char* name : {"AppleAbout", "HelpCheckforupdate", "HelpVisitwebsite", "HelpReportabug"})
        EXPECT_TRUE(MenuBar1::Instance()->Find(name)->Enabled()) << name;
    EXPECT_FALSE(MenuBar1::Instance()->Find("FileClose")->Enabled());
}

TEST_F(AppTest, QuitClosesTheWindowsBeforeThePreferencesAreWritten)
{
    std::shared_ptr<SettingsWindow> window;
    // The start window's slot builds the settings window instead; on the event loop's first turn
    // it picks format 14, activates the window and presses Ctrl+Q.
    WindowFactories::splash = [&] {
        window = ui::NewWindow<SettingsWindow>();
        QTimer::singleShot(0, [&] {
            window->Popup().SetListIndex(14);
            window->Widget()->activateWindow();
            if (QTest::qWaitForWindowActive(window->Widget()))
                QTest::keyClick(window->Widget(), Qt::Key_Q, Qt::ControlModifier);
            else
                ADD_FAILURE() << "the window did not become active";
        });
    };

    // Ends the loop should the shortcut never arrive.
    QTimer guard;
    // After ten seconds without a quit, the guard records a failure and quits so Run returns.
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] {
        ADD_FAILURE() << "Ctrl+Q did not quit";
        app_.Quit();
    });
    guard.start(10000);

    EXPECT_EQ(app_.Run(), 0);

    const std::string saved = file();
    // Each entry is searched anywhere in the file, so their order is not checked.
    for (const char* entry : {"windowSetting\tstored at close\r", "exportFormat\t14\r", "launchWindow\t0\r", "\t\r"})
        EXPECT_NE(saved.find(entry), std::string::npos) << entry;
}

TEST_F(AppTest, QuitDuringTheLaunchKeepsTheFileAndOpensNothing)
{
    // Without the quit these values would open the fuse window and run an update check; the file
    // must come back byte for byte, including its empty entry.
    const std::string settings = "launchWindow\t1\rcheckUpdates\t1\rexportFormat\t14\r\t\r";
    putFile(settings);
    // Arrives at the first turn of the event loop inside the launch sequence.
    QTimer::singleShot(0, [&] { app_.Quit(); });

    EXPECT_EQ(app_.Run(), 0);

    EXPECT_EQ(file(), settings);
    EXPECT_EQ(opened, std::vector<std::string>{});
}

TEST_F(AppTest, EscapingExceptionShowsTheGeneralErrorOnceAndEnds)
{
    // Message boxes are recorded rather than shown, so the test can read their text.
    auto dialogs = ScriptedDialogs::Install();
    WindowFactories::about = [] { throw std::runtime_error("broken"); };
    int commandsAfterwards = 0;
    QTimer::singleShot(0, [&] {
        // The about slot throws inside a guarded call; the second guarded call, queued in the same
        // turn, must not run its body once the error has been handled.
        ui::Guarded([] { ui::Application::DoMenuCommand("AppleAbout"); });
        ui::Guarded([&] { ++commandsAfterwards; });
    });

    // An exception reaching the guard ends the run with exit code 1.
    EXPECT_EQ(app_.Run(), 1);

    EXPECT_EQ(dialogs->MessageBoxes(),
              std::vector<std::string>{"A general error has occurred\rPlease report this error and what you were just "
                                       "trying to do to me via the website so I can try to fix it. Thanks!"});
    EXPECT_EQ(commandsAfterwards, 0);
}

} // namespace
