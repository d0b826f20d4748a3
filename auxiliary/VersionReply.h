// What one reply to the update check says, read from its content alone.
//
// The version file holds a version number, one blank and the download URL.
// The content is cut at every blank: the first field is the version, the
// second the URL exactly as sent (a line end after it stays part of it);
// anything after a second blank is ignored. Both versions are read as
// decimal numbers (Val), so 1.10 is below 1.9 and 2.0b4 reads as 2.
//
// A content without any blank carries no download URL: it is read as
// naming nothing newer, so an asked-for check still tells the user so.
#pragma once

#include <string>
#include <string_view>

struct VersionReply {
    // The version the file names (Val of its first field).
    double version = 0;
    // The second field, unchanged; empty when the content holds no blank.
    std::string downloadUrl;
    // True when the content holds at least one blank and its version is
    // strictly above the running one.
    bool newer = false;

    static VersionReply Read(std::string_view content, std::string_view runningVersion);
};

// True when url begins with the http: or https: scheme (letter case aside).
// Only such a URL from the network is handed to the system's URL opener;
// any other scheme could open local files or start programs.
bool IsWebUrl(std::string_view url);
