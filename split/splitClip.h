// The split window: one movie at a time is opened, previewed with its
// timeline and cut into clips, by a fixed segment length, into a number of
// equal segments or along a list of clips marked while it plays.
//
// At most one exists; Globals::splitWin refers to it from its creation (by
// the menu command, the start window or the launch) until its Close event.
// The window owns its movie, its exporter and the list of files the last
// split wrote. Everything runs on the event loop's thread. The window keeps
// a typed reference to each of its controls, which live as long as it does;
// the controls can still be found by name.
#pragma once

#include "core/RunResult.h"
#include "core/SplitExporter.h"
#include "platform/ui/FolderItem.h"
#include "platform/ui/Timer.h"
#include "platform/ui/Window.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace media {
class EditableMovie;
class MovieLoad;
}
namespace ui {
class BevelButton;
class CheckBox;
class DragItem;
class EditField;
class GroupBox;
class PopupMenu;
class PushButton;
class RadioButton;
class Separator;
class StaticText;
class TabPanel;
class UpDownArrows;
}
class ClipListBox;
class FormatPopup;
class SelectAllNumbers;
class SmartPlayer;
class TimelineCanvas;
struct SplitPlan;
struct SplitSettings;

class splitClip : public ui::Window {
public:
    splitClip();
    ~splitClip() override;

    // How a movie file is opened for the window: its header at once, its
    // packets on a thread of the load's own (tests put a slower reading in
    // its place). Null when the file is not a movie.
    static std::function<std::unique_ptr<media::MovieLoad>(const std::string&)> MovieLoader;
    // True while the movie's packets are read after its header showed.
    bool Loading() const;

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
    // The window's settings, and the handlers that the controls' events
    // bind to as each control is created; runs before the first control.
    bool SetUpWindow();
    const bool windowSetUp_;

    // ---- the controls, in the order they are created ----
    // The preview area.
    ui::GroupBox& GroupBox3;
    ui::StaticText& posText;
    ui::BevelButton& stopButton;
    ui::BevelButton& playButton;
    SmartPlayer& previewMovie;
    ui::StaticText& dropText;
    TimelineCanvas& timeline;
    ui::BevelButton& revButton;
    ui::BevelButton& revToFront;
    ui::BevelButton& fwdToEnd;
    ui::BevelButton& fwdButton;
    // The tab panel and its two pages.
    ui::TabPanel& TabPanel1;
    ui::StaticText& StaticText1;
    ui::RadioButton& RadioButton1;
    SelectAllNumbers& segmentTime;
    ui::StaticText& StaticText2;
    ui::PopupMenu& unitPop;
    ui::RadioButton& RadioButton2;
    SelectAllNumbers& segmentNumber;
    ui::StaticText& StaticText3;
    ui::StaticText& StaticText4;
    ui::Separator& Separator2;
    ui::StaticText& StaticText5;
    ui::Separator& Separator3;
    ui::StaticText& StaticText6;
    ui::EditField& RootName;
    ui::StaticText& StaticText7;
    ui::PopupMenu& separatorPop;
    ui::StaticText& rootPrev;
    ui::RadioButton& RadioButton3;
    ui::PushButton& SetStartButton;
    ui::PushButton& SetEndButton;
    ui::StaticText& StaticText8;
    ui::StaticText& StaticText9;
    ui::PushButton& SetClipButton;
    ui::StaticText& startText;
    ui::StaticText& endText;
    ui::PushButton& PushButton5;
    ClipListBox& clips;
    ui::PushButton& RemoveClip;
    ui::PushButton& SaveClipList;
    FormatPopup& FormatPop;
    ui::StaticText& StaticText10;
    ui::PushButton& ExportSettings;
    ui::CheckBox& splitStartPoint;
    ui::StaticText& startSplitText;
    ui::PushButton& setSplitStart;
    ui::CheckBox& splitEndPoint;
    ui::StaticText& endSplitText;
    ui::PushButton& setSplitEnd;
    ui::StaticText& StaticText11;
    ui::CheckBox& splitAtKey;
    ui::StaticText& segmentLength;
    ui::Separator& Separator1;
    ui::CheckBox& openInFuser;
    ui::UpDownArrows& segmentUpDown;
    ui::UpDownArrows& timeUpDown;
    // The bottom row and the movie's properties.
    ui::PushButton& splitButton;
    ui::GroupBox& GroupBox2;
    ui::StaticText& movieName;
    ui::StaticText& movieLength;
    ui::StaticText& movieSize;
    ui::StaticText& movieDimensions;
    ui::PushButton& browseButton;

    // ---- state ----
    // The clip being marked on the "Clip List" page, seconds.
    double startPos = 0;
    double endPos = 0;
    // The movie being split; null while none is open. While its packets
    // are read (loading_) it is the movie as its header tells, which the
    // window shows; the movie read whole takes its place.
    std::shared_ptr<media::EditableMovie> curMovie;
    // The reading of curMovie's packets, owned by the window: its thread
    // stops when the window closes. Null once read, or when none is.
    std::unique_ptr<media::MovieLoad> loading_;
    // Looks every 20 ms (event loop thread) whether loading_ is done.
    std::unique_ptr<ui::Timer> loadTimer_ = std::make_unique<ui::Timer>();
    double fps = 0;
    // The movie files the last split wrote, in the order written (none for
    // a picture sequence).
    std::vector<ui::FolderItem> SavedExports;
    // The stop and start split points, seconds.
    double endSplitAt = 0;
    double startSplitAt = 0;

    // ---- the movie and the length line ----
    // Opens the file as the movie to split and fills the window from it; a
    // file that is no movie is reported and changes nothing. The window
    // shows the movie from its header at once; finishLoading takes the
    // movie read whole and brings up to date what the packets tell
    // (duration, frame rate, the length line's count and markers).
    void loadMovie(const ui::FolderItem& f);
    void finishLoading();
    // Waits for the movie's packets, handing control to the event loop
    // meanwhile; false when the window closed or the program quit.
    bool awaitMovie();
    // The movie's length and the split points in their texts and on the
    // timeline, in the time codes of the current frame rate.
    void showMovieTimes();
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
    // filling SavedExports as each file is complete. Done, the failure to
    // show, or Stopped when the window closed or the program quit between
    // segments.
    RunResult splitMovie(const ui::FolderItem& folder, const SplitPlan& plan);

    std::string TimeCode(double seconds) const;
};
