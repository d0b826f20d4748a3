// What the fuse window's tests share besides the window tests' base (a
// format row whose component is missing among the formats): small generated
// movies and an open fuse window.
#pragma once

#include "fuse/fuseClips.h"
#include "platform/ui/Listbox.h"
#include "support/TestMovies.h"
#include "support/WindowTestBase.h"

#include <memory>
#include <string>
#include <vector>

namespace fusetest {

// A format row whose component is not installed.
inline const char* const kMissingFormat = "Missing Format";

using windowtest::FormatRow;

class FuseTest : public windowtest::WindowTestBase {
protected:
    FuseTest() : WindowTestBase({ExportComponent{kMissingFormat, "none", "none"}})
    {
        QDir(dir_.path()).mkpath("clips");
    }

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
};

} // namespace fusetest
