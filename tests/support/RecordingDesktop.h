// A desktop that records what the program asks of it instead of opening
// anything. Put in place for the lifetime of the object.
#pragma once

#include "platform/ui/Desktop.h"

#include <string>
#include <vector>

namespace testing_support {

class RecordingDesktop final : public ui::Desktop {
public:
    RecordingDesktop() { ui::SetDesktop(this); }
    ~RecordingDesktop() override { ui::SetDesktop(nullptr); }

    bool OpenUrl(const std::string& url) override { urls.push_back(url); return true; }
    bool OpenPath(const std::string& path) override { paths.push_back(path); return true; }
    void Beep() override { ++beeps; }

    std::vector<std::string> urls;
    std::vector<std::string> paths;
    int beeps = 0;
};

} // namespace testing_support
