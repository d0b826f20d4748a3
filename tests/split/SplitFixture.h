// What the split window's tests share: a fresh preference table in a
// temporary configuration folder and home, the export-format table of the
// installed components, scripted dialogs, a recording desktop, small
// generated movies and an open split window.
#pragma once

#include "core/ExportFormat.h"
#include "core/Globals.h"
#include "core/Preferences.h"
#include "platform/media/ExportComponent.h"
#include "platform/ui/PushButton.h"
#include "platform/ui/Window.h"
#include "split/splitClip.h"
#include "support/RecordingDesktop.h"
#include "support/ScopedEnv.h"
#include "support/ScriptedDialogs.h"
#include "support/TestMovies.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <memory>
#include <string>

namespace splittest {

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
        return std::nullopt;
    });
}

class SplitTest : public ::testing::Test {
protected:
    SplitTest()
        : config_("XDG_CONFIG_HOME", dir_.filePath("config").toUtf8().constData()),
          home_("HOME", dir_.filePath("home").toUtf8().constData())
    {
        QDir(dir_.path()).mkpath("config");
        QDir(dir_.path()).mkpath("home");
        QDir(dir_.path()).mkpath("movies");
        Preferences::MakeTable();
        BuildFormats();
    }

    ~SplitTest() override
    {
        for (auto& w : ui::Window::OpenWindows())
            w->Close();
        ui::Window::ReleaseClosedWindows();
        Globals::splitWin.reset();
        Globals::ExporterTypes.clear();
        Preferences::PrefTable.reset();
    }

    std::string Home() const { return dir_.filePath("home").toStdString(); }
    std::string MoviePath(const std::string& name) const
    {
        return dir_.filePath("movies/" + QString::fromStdString(name)).toStdString();
    }

    // A small movie in the movies folder.
    ui::FolderItem Movie(const std::string& name, testmovies::MovieSpec spec = testmovies::H264Aac(1.0))
    {
        const std::string path = MoviePath(name);
        EXPECT_TRUE(testmovies::MakeMovie(path, spec)) << name;
        return ui::FolderItem(path);
    }

    // Opens the split window as the menu command does.
    std::shared_ptr<splitClip> Open()
    {
        auto w = ui::NewWindow<splitClip>();
        Globals::splitWin = w;
        return w;
    }

    // Loads the movie through Browse, as a user picks it.
    void Load(splitClip& w, const ui::FolderItem& movie)
    {
        dialogs->Answer(movie.AbsolutePath());
        w.Find<ui::PushButton>("browseButton").Push();
    }

    QTemporaryDir dir_;
    testing_support::ScopedEnv config_;
    testing_support::ScopedEnv home_;
    ScriptedDialogs::Guard dialogs = ScriptedDialogs::Install();
    testing_support::RecordingDesktop desktop;
};

} // namespace splittest
