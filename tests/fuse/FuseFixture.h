// What the fuse window's tests share: a fresh preference table in a
// temporary configuration folder and home, the export-format table of the
// installed components, scripted dialogs, a recording desktop, small
// generated movies and an open fuse window.
#pragma once

#include "core/ExportFormat.h"
#include "core/Globals.h"
#include "core/Preferences.h"
#include "fuse/fuseClips.h"
#include "platform/media/ExportComponent.h"
#include "platform/ui/Listbox.h"
#include "platform/ui/Window.h"
#include "support/RecordingDesktop.h"
#include "support/ScopedEnv.h"
#include "support/ScriptedDialogs.h"
#include "support/TestMovies.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace fusetest {

// A format row whose component is not installed.
inline const char* const kMissingFormat = "Missing Format";

inline void BuildFormats()
{
    Globals::ExporterTypes.clear();
    size_t next = 0;
    const auto& installed = media::InstalledExportComponents();
    BuildExporterTypes(Globals::ExporterTypes, [&]() -> std::optional<ExportComponent> {
        if (next < installed.size()) {
            const auto& c = installed[next++];
            return ExportComponent{c.name, c.subType, c.manufacturer};
        }
        if (next++ == installed.size())
            return ExportComponent{kMissingFormat, "none", "none"};
        return std::nullopt;
    });
}

inline int FormatRow(const std::string& title)
{
    for (size_t i = 0; i < Globals::ExporterTypes.size(); ++i)
        if (Globals::ExporterTypes[i].Title == title)
            return int(i);
    ADD_FAILURE() << "no format row " << title;
    return 0;
}

class FuseTest : public ::testing::Test {
protected:
    FuseTest()
        : config_("XDG_CONFIG_HOME", dir_.filePath("config").toUtf8().constData()),
          home_("HOME", dir_.filePath("home").toUtf8().constData())
    {
        QDir(dir_.path()).mkpath("config");
        QDir(dir_.path()).mkpath("home");
        QDir(dir_.path()).mkpath("clips");
        Preferences::MakeTable();
        BuildFormats();
    }

    ~FuseTest() override
    {
        for (auto& w : ui::Window::OpenWindows())
            w->Close();
        ui::Window::ReleaseClosedWindows();
        Globals::fuseWin.reset();
        Globals::progressWin.reset();
        Globals::ExporterTypes.clear();
        Preferences::PrefTable.reset();
    }

    std::string Home() const { return dir_.filePath("home").toStdString(); }
    std::string ClipPath(const std::string& name) const { return dir_.filePath("clips/" + QString::fromStdString(name)).toStdString(); }
    ui::FolderItem Clip(const std::string& name) const { return ui::FolderItem(ClipPath(name)); }

    // A small movie in the clips folder, made once per test.
    ui::FolderItem Movie(const std::string& name, testmovies::MovieSpec spec = testmovies::H264Aac(0.4))
    {
        const std::string path = ClipPath(name);
        EXPECT_TRUE(testmovies::MakeMovie(path, spec)) << name;
        return ui::FolderItem(path);
    }

    // Opens the fuse window as the menu command does.
    std::shared_ptr<fuseClips> Open()
    {
        auto w = ui::NewWindow<fuseClips>();
        Globals::fuseWin = w;
        return w;
    }

    static ui::Listbox& List(fuseClips& w) { return w.Find<ui::Listbox>("dropMovies"); }
    static std::vector<std::string> Rows(fuseClips& w)
    {
        std::vector<std::string> rows;
        auto& l = List(w);
        for (int i = 0; i < l.ListCount(); ++i)
            rows.push_back(l.Cell(i, 1));
        return rows;
    }
    static std::vector<std::string> Clips(fuseClips& w)
    {
        std::vector<std::string> names;
        for (int i = 0; i <= w.clips->GetClipCount(); ++i)
            names.push_back(w.clips->GetClip(i)->path.Name());
        return names;
    }

    QTemporaryDir dir_;
    testing_support::ScopedEnv config_;
    testing_support::ScopedEnv home_;
    ScriptedDialogs::Guard dialogs = ScriptedDialogs::Install();
    testing_support::RecordingDesktop desktop;
};

} // namespace fusetest
