// The inspection aid for automated checks of the windows: when the
// environment variable CORVANTEL_UI_DUMP names a file, every window appends
// one JSON line to it after its Open event and one when it closes:
//   {"event": "open"|"close", "window": class name, "title", "left", "top",
//    "width", "height", "screenX", "screenY",
//    "controls": [{"name", "class", "parent", "left", "top", "width",
//                  "height", "text", "enabled", "visible", "value",
//                  "listIndex", "rows"}]}
// Positions of controls are window coordinates; "visible" tells whether the
// control shows (its own setting, its parents' and its tab page's); "value",
// "listIndex" and "rows" are null for controls without them.
#pragma once

#include <string>

namespace ui {

class Window;

class WindowDump {
public:
    // Appends the line for `window` when the dump is on.
    static void Record(const Window& window, const std::string& event);
    // The line itself (without the newline).
    static std::string Line(const Window& window, const std::string& event);
};

}  // namespace ui
