// What the tests of the program's main windows share: a fresh preference
// table in a temporary configuration folder and home, the export-format
// table of the installed components (followed by the extra rows a test
// names), scripted dialogs and a recording desktop. Afterwards every window
// is closed and the module state released.
//
// The layout check compares a window's controls, in creation order, with a
// table of their design places and texts.
#pragma once

#include "core/ExportFormat.h"
#include "core/Globals.h"
#include "core/Preferences.h"
#include "platform/media/codec/ExportComponent.h"
#include "platform/ui/Window.h"
#include "support/RecordingDesktop.h"
#include "support/ScopedEnv.h"
#include "support/ScriptedDialogs.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <string>
#include <vector>

namespace windowtest {

// Globals::ExporterTypes from the installed components, then `extra`.
inline void BuildFormats(const std::vector<ExportComponent>& extra = {})
{
    Globals::ExporterTypes.clear();
    size_t next = 0;
    const auto& installed = media::InstalledExportComponents();
    BuildExporterTypes(Globals::ExporterTypes, [&]() -> std::optional<ExportComponent> {
        const size_t i = next++;
        if (i < installed.size())
            return ExportComponent{installed[i].name, installed[i].subType, installed[i].manufacturer};
        if (i - installed.size() < extra.size())
            return extra[i - installed.size()];
        return std::nullopt;
    });
}

// The row of the format with that title.
inline int FormatRow(const std::string& title)
{
    for (size_t i = 0; i < Globals::ExporterTypes.size(); ++i)
        if (Globals::ExporterTypes[i].Title == title)
            return int(i);
    ADD_FAILURE() << "no format row " << title;
    return 0;
}

class WindowTestBase : public ::testing::Test {
protected:
    explicit WindowTestBase(const std::vector<ExportComponent>& extraFormats = {})
        : config_("XDG_CONFIG_HOME", dir_.filePath("config").toUtf8().constData()),
          home_("HOME", dir_.filePath("home").toUtf8().constData())
    {
        QDir(dir_.path()).mkpath("config");
        QDir(dir_.path()).mkpath("home");
        Preferences::MakeTable();
        BuildFormats(extraFormats);
    }

    ~WindowTestBase() override
    {
        for (auto& w : ui::Window::OpenWindows())
            w->Close();
        ui::Window::ReleaseClosedWindows();
        Globals::splitWin.reset();
        Globals::fuseWin.reset();
        Globals::progressWin.reset();
        Globals::ExporterTypes.clear();
        Preferences::PrefTable.reset();
    }

    std::string Home() const { return dir_.filePath("home").toStdString(); }

    QTemporaryDir dir_;
    testing_support::ScopedEnv config_;
    testing_support::ScopedEnv home_;
    ScriptedDialogs::Guard dialogs = ScriptedDialogs::Install();
    testing_support::RecordingDesktop desktop;
};

// One control as the window is designed: its name, class, place, parent
// (empty: the window) and text.
struct ControlPlace {
    const char* name;
    const char* cls;
    int left, top, width, height;
    const char* parent;
    std::string text;
};

// The window's controls are exactly those of the table, in its order.
inline void ExpectControlPlaces(const ui::Window& w, const std::vector<ControlPlace>& places)
{
    ASSERT_EQ(w.Controls().size(), places.size());
    for (size_t i = 0; i < places.size(); ++i) {
        const ControlPlace& p = places[i];
        SCOPED_TRACE(p.name);
        const ui::Control* c = w.Controls()[i];
        EXPECT_EQ(c->Name(), p.name);
        EXPECT_EQ(c->ClassName(), p.cls);
        EXPECT_EQ(c->Left(), p.left);
        EXPECT_EQ(c->Top(), p.top);
        EXPECT_EQ(c->Width(), p.width);
        EXPECT_EQ(c->Height(), p.height);
        EXPECT_EQ(c->Parent() ? c->Parent()->Name() : std::string(), p.parent);
        ui::ControlState s;
        c->Describe(s);
        EXPECT_EQ(s.text, p.text);
    }
}

} // namespace windowtest
