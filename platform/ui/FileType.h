// A kind of file the open and save dialogs can filter by: a name, the
// four-character type and creator codes some desktops keep beside a file's
// name (kept here as given, unused on this platform) and the extensions,
// each with its dot, separated by semicolons (".txt;.text").
#pragma once

#include <string>
#include <vector>

namespace ui {

class FileType {
public:
    std::string Name;
    std::string MacType;
    std::string MacCreator;
    std::string Extensions;

    // The extensions one by one, without their dots, in the order given;
    // empty parts are skipped.
    std::vector<std::string> ExtensionList() const;
    // The text form the dialogs take as their filter: the name and, in
    // parentheses, a pattern per extension ("text/plain (*.asc *.txt)"), or
    // "(*)" when there is none ("special/any (*)").
    std::string ToString() const;
};

} // namespace ui
