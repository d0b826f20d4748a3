// The split window: one movie at a time is opened, previewed with its
// timeline and cut into clips, by a fixed segment length, into a number of
// equal segments or along a list of clips marked while it plays.
//
// At most one exists; Globals::splitWin refers to it from its creation (by
// the menu command, the start window or the launch) until its Close event.
// The window owns its movie, its exporter and the list of files the last
// split wrote. Everything runs on the event loop's thread; handlers reach
// the controls by name.
#pragma once

#include "core/SplitExporter.h"
#include "platform/ui/FolderItem.h"
#include "platform/ui/Window.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace media {
class EditableMovie;
}
namespace ui {
class DragItem;
}
struct SplitPlan;
struct SplitSettings;

class splitClip : public ui::Window {
public:
    splitClip();
    ~splitClip() override;

    // The frame rate of every time code the window shows (0 until the first
    // length preview, 29.97 while no movie is open).
    double GetFPS() const;

    // The window's exporter, opened for the chosen format while a movie is
    // loaded; the split exports every segment through it.
    SplitExporter qExporter;

    void Event_Open() override;
    void Event_Close() override;
    // Space plays or stops, I marks the start, O marks the end and adds the
    // clip. Either letter case.
    bool Event_KeyDown(const std::string& key) override;
    // The window's keys reach it whatever control has the focus, except the
    // root-name field, which takes them as typing.
    bool Event_KeyPreview(ui::Control& target, const std::string& key) override;

private:
    // ---- state ----
    // The clip being marked on the "Clip List" page, seconds.
    double startPos = 0;
    double endPos = 0;
    // The movie being split; null while none is open.
    std::shared_ptr<media::EditableMovie> curMovie;
    double fps = 0;
    // The movie files the last split wrote, in the order written (none for
    // a picture sequence).
    std::vector<ui::FolderItem> SavedExports;
    // The stop and start split points, seconds.
    double endSplitAt = 0;
    double startSplitAt = 0;

    // ---- the movie and the length line ----
    // Opens the file as the movie to split and fills the window from it; a
    // file that is no movie is reported and changes nothing.
    void loadMovie(const ui::FolderItem& f);
    // The span between the start and stop points (the whole movie when the
    // start lies after the stop). Needs a movie.
    double calcDuration();
    // The length line, the Split button in the first two modes, the
    // timeline's markers and the split-point controls.
    void updateLengthPreview();
    // Fits the player to a w x h picture and lays out what lies below it.
    void sizePlayerControls(std::int32_t width, std::int32_t height);

    // ---- handlers ----
    void GroupBox3_Open();
    void GroupBox3_DropObject(ui::DragItem& item, int action);
    void browseButton_Action();
    void stopButton_Action();
    void playButton_Action();
    void revToFront_Action();
    void revButton_Action();
    void fwdButton_Action();
    void fwdToEnd_Action();
    void previewMovie_PositionUpdate(double position);
    void timeline_PositionChanged(double position, bool fromPlayer);
    void SetStartButton_Action();
    void SetEndButton_Action();
    void PushButton5_Action();
    void SetClipButton_Action();
    void clips_Open();
    void clips_Change();
    void clips_ClipListUpdated(int lastIndex);
    void RemoveClip_Action();
    void SaveClipList_Action();
    void RadioButton1_Action();
    void RadioButton2_Action();
    void RadioButton3_Action();
    void segmentTime_TextChange();
    void segmentNumber_TextChange();
    void splitButton_Action();
    // Closes the window and answers False; nothing after the window in the
    // menu command's chain handles File > Close.
    bool _FileClose_Action();

    // ---- the Settings page: split points, arrows, naming, format ----
    // Binds the option controls' Open and Close to their preference keys
    // and the page's handlers.
    void BindSettingsPage();
    void unitPop_Change();
    void timeUpDown_Up();
    void timeUpDown_Down();
    void segmentUpDown_Up();
    void segmentUpDown_Down();
    void setSplitStart_Action();
    void setSplitEnd_Action();
    void splitStartPoint_Action();
    void splitEndPoint_Action();
    bool StaticText11_MouseDown(int x, int y);
    void StaticText11_MouseEnter();
    void StaticText11_MouseExit();
    void separatorPop_Change();
    void RootName_TextChange();
    void FormatPop_Change();
    void ExportSettings_Action();

    // ---- the split ----
    // The segments of the current settings for the loaded movie, with their
    // file names, or the message that stops the split. Needs a movie and
    // the exporter's sep and ext.
    SplitPlan planSplit();
    // The planner's settings from the controls. Needs a movie.
    SplitSettings splitSettings();
    // Writes the planned segments into the folder under the progress sheet,
    // filling SavedExports as each file is complete. "SUCCESS", the message
    // to show, or the empty text when the window closed or the program quit
    // between segments.
    std::string splitMovie(const ui::FolderItem& folder, const SplitPlan& plan);

    std::string TimeCode(double seconds) const;
};
