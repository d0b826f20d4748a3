// The progress sheet of a split or fuse run: a bar, the elapsed time with the
// estimated total and the share done, and the time remaining.
//
// A run creates the sheet (its stopwatch starts then) and shows it within its
// window; it hands the sheet down to its exporter as the export's progress
// (RunProgress), whose handlers call updateProgress from inside the export
// call, on the event loop's thread. The run sets the bar's maximum and the
// text of progressText itself.
#pragma once

#include "core/RunProgress.h"
#include "core/Stopwatch.h"
#include "platform/ui/Window.h"

#include <cstdint>
#include <memory>
#include <string>

namespace ui {
class ProgressBar;
class StaticText;
}

class Progress : public ui::Window, public RunProgress {
public:
    Progress();

    // Shows `value` out of the bar's maximum and the times that go with it,
    // then redraws the sheet at once. A negative value changes nothing.
    void updateProgress(std::int32_t value) override;
    // progressText's text.
    void SetProgressText(const std::string& text) override;

    void Event_Open() override;

    // Started when the sheet opens; owned by the sheet.
    std::unique_ptr<Stopwatch> timeKeeper;

    // The sheet's controls; they live as long as the sheet.
    ui::StaticText* elapsedText = nullptr;
    ui::StaticText* remainingText = nullptr;
    ui::ProgressBar* splitBar = nullptr;
    ui::StaticText* progressText = nullptr;

private:
    // Whole seconds as MM:SS, from one hour up as HH:MM:SS (hours above 99
    // with more digits); 0 and below give "00:00".
    static std::string formatTime(std::int32_t seconds);
};
