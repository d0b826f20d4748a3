// The desktop around the program: the file manager, the browser and mail
// program, the alert sound. Everything that leaves the program for the
// desktop goes through the current Desktop, so tests can put a recorder in
// its place and nothing opens on the machine that runs them.
#pragma once

#include <string>

namespace ui {

class Desktop {
public:
    virtual ~Desktop() = default;
    // Opens a URL in the program the desktop uses for its scheme.
    virtual bool OpenUrl(const std::string& url) = 0;
    // Opens a local file or folder: a folder in the file manager, a file in
    // the program the desktop uses for its kind.
    virtual bool OpenPath(const std::string& path) = 0;
    virtual void Beep() = 0;
};

// The real desktop (Qt's desktop services).
Desktop& RealDesktop();
Desktop& CurrentDesktop();
// Puts d in place of the current desktop; null restores the real one. The
// caller keeps d alive while it is in place.
void SetDesktop(Desktop* d);

// Opens a web or mail address in the desktop's browser or mail program.
// Only http, https and mailto addresses are opened (others could start a
// local program or open a local file); false for any other, and for text
// that is not an address at all. An accepted address goes to the desktop as
// given, line ends and all.
bool ShowURL(const std::string& url);

// The system alert sound.
void Beep();

} // namespace ui
