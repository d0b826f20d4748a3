#include "auxiliary/AuxiliaryWindows.h"

#include "auxiliary/AboutCorvantel.h"
#include "auxiliary/prefs.h"
#include "core/App.h"
#include "core/Main.h"
#include "core/MenuBar1.h"
#include "core/Preferences.h"
#include "platform/ui/CheckBox.h"
#include "platform/ui/PopupMenu.h"
#include "platform/ui/Window.h"
#include "support/ScopedEnv.h"
#include "support/ScriptedDialogs.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(AuxiliaryWindows, PreferencesItemShowsOneWindowWhoseChoicesOutliveTheQuit)
{
    QTemporaryDir config;
    ASSERT_TRUE(config.isValid());
    testing_support::ScopedEnv home("XDG_CONFIG_HOME", config.path().toUtf8().constData());
    RegisterAuxiliaryWindows();
    auto dialogs = ScriptedDialogs::Install();
    Preferences::PrefTable = std::make_unique<ui::Dictionary>();
    Preferences::SavePref("launchWindow", "2");
    {
        App app;
        PrepareApp(app);
        ui::Application::DoMenuCommand("AppleCorvantelPreferences");
        ui::Application::DoMenuCommand("AppleCorvantelPreferences");

        std::shared_ptr<ui::Window> shown;
        for (const auto& w : ui::Window::OpenWindows()) {
            ASSERT_EQ(w->ClassName(), "prefs");
            ASSERT_FALSE(shown) << "a second preferences window";
            shown = w;
        }
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown, prefs::Instance());
        EXPECT_EQ(shown->Find<ui::PopupMenu>("PopupMenu1").ListIndex(), 2);
        shown->Find<ui::CheckBox>("CheckBox2").SetValue(true);

        app.Quit();
        EXPECT_FALSE(shown->IsOpen());
        app.SetMenuBar(nullptr);
    }
    QFile file(config.filePath("Corvantel Preferences"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    for (const char* entry : {"launchWindow\t2\r", "fractions\t1\r", "checkUpdates\t0\r", "showInFinder\t0\r"})
        EXPECT_TRUE(written.contains(entry)) << entry << " in " << written.toStdString();
    MenuBar1::Release();
    Preferences::PrefTable.reset();
    ui::Window::ReleaseClosedWindows();
}

TEST(AuxiliaryWindows, AboutItemShowsOneAboutWindow)
{
    RegisterAuxiliaryWindows();
    auto dialogs = ScriptedDialogs::Install();
    {
        App app;
        PrepareApp(app);
        ui::Application::DoMenuCommand("AppleAbout");
        ui::Application::DoMenuCommand("AppleAbout");
        const auto open = ui::Window::OpenWindows();
        ASSERT_EQ(open.size(), 1u);
        EXPECT_EQ(open.front()->ClassName(), "AboutCorvantel");
        EXPECT_EQ(open.front(), AboutCorvantel::Instance());
        open.front()->Close();
        app.SetMenuBar(nullptr);
    }
    MenuBar1::Release();
    ui::Window::ReleaseClosedWindows();
}

} // namespace
