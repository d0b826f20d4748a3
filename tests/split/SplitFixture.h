// What the split window's tests share besides the window tests' base: small
// generated movies and an open split window.
#pragma once

#include <QCoreApplication>
#include <QThread>

#include "platform/ui/EditField.h"
#include "platform/ui/PushButton.h"
#include "split/TimelineCanvas.h"
#include "split/splitClip.h"
#include "support/TestMovies.h"
#include "support/WindowTestBase.h"

#include <memory>
#include <string>

namespace splittest {

// The message of a file that does not open as a movie.
inline const char* const kCannotOpen =
    "Your movie could not be opened. This movie is most likely of a format that could not be deciphered by "
    "FFmpeg. Because of this, Corvantel cannot work with it.";

// The window's controls as the tests read and type into them.
inline std::string Text(splitClip& w, const char* name)
{
    ui::ControlState s;
    w.Find(name)->Describe(s);
    return s.text;
}
inline bool Enabled(splitClip& w, const char* name) { return w.Find(name)->Enabled(); }
inline void Type(splitClip& w, const char* field, const std::string& text) { w.Find<ui::EditField>(field).SetText(text); }
inline TimelineCanvas& Line(splitClip& w) { return w.Find<TimelineCanvas>("timeline"); }

class SplitTest : public windowtest::WindowTestBase {
protected:
    SplitTest()
    {
        QDir(dir_.path()).mkpath("movies");
        // The window restores its settings from the preferences: segments of
        // one second (five when counting), as a user may have left them.
        Preferences::SavePref("timedSegments", true);
        Preferences::SavePref("segmentTime", "1");
        Preferences::SavePref("unitPop", "1");
        Preferences::SavePref("segmentNumber", "5");
    }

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

    // Loads the movie through Browse, as a user picks it, and waits until
    // its packets are read.
    void Load(splitClip& w, const ui::FolderItem& movie)
    {
        dialogs->Answer(movie.AbsolutePath());
        w.Find<ui::PushButton>("browseButton").Push();
        WaitForMovie(w);
    }
    // Hands control to the event loop until the window has the movie read
    // whole.
    static void WaitForMovie(splitClip& w)
    {
        for (int waited = 0; w.Loading() && waited < 60000; ++waited) {
            QCoreApplication::processEvents();
            QThread::msleep(1);
        }
        ASSERT_FALSE(w.Loading()) << "the movie is still being read after a minute";
    }
};

} // namespace splittest
