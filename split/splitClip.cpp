#include "split/splitClip.h"

#include "core/ExportRun.h"
#include "core/FileTypes.h"
#include "core/FormatPopup.h"
#include "core/Globals.h"
#include "core/MenuBar1.h"
#include "core/Preferences.h"
#include "core/Progress.h"
#include "core/SelectAllNumbers.h"
#include "core/WindowFactories.h"
#include "platform/media/source/EditableMovie.h"
#include "platform/media/source/MovieLoad.h"
#include "platform/ui/CheckBox.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/DragItem.h"
#include "platform/ui/EditField.h"
#include "platform/ui/EventLoop.h"
#include "platform/ui/GroupBox.h"
#include "platform/ui/PopupMenu.h"
#include "platform/ui/ProgressBar.h"
#include "platform/ui/PushButton.h"
#include "platform/ui/Separator.h"
#include "platform/ui/StaticText.h"
#include "platform/ui/TabPanel.h"
#include "platform/ui/Text.h"
#include "platform/ui/UpDownArrows.h"
#include "split/ClipListBox.h"
#include "split/PlayerFit.h"
#include "split/RootName.h"
#include "split/SmartPlayer.h"
#include "split/SplitPlan.h"
#include "split/SplitRun.h"
#include "split/TimelineCanvas.h"
#include "split/TimelineScale.h"

#include <chrono>
#include <thread>

namespace {

constexpr const char* kCannotOpen =
    "Your movie could not be opened. This movie is most likely of a format that could not be deciphered by "
    "FFmpeg. Because of this, Corvantel cannot work with it.";
constexpr const char* kCannotWriteClipList = "Could not create clip list file. Try saving in a different location.";
constexpr const char* kWhatIsThis =
    "Setting this option tells Corvantel to find the nearest key frame to your defined split points and split there "
    "instead. If exported movies are not playing correctly, sometimes this can solve the problem. No promises, though!";
constexpr const char* kCannotOpenExporter = "Error: Couldn't open exporter. Try a different format.";
constexpr const char* kNoMovieForSettings = "Error: Please choose a movie to split before changing settings";

// The option controls of the Settings page and the preference each one
// restores when it opens and stores when it closes. The keys are those of
// the preferences file as it has always been written, odd ones included:
// "seperatorPop", and each split-point box under the key that names the
// other end. The table names its controls: their Open and Close handlers
// are bound by name before the controls exist, and a member reference
// cannot be pointed at, so the handlers find the control by the same name.
enum class Stored { Box, Text, Row };
struct StoredOption {
    const char* control;
    const char* key;
    Stored kind;
};
constexpr StoredOption kStoredOptions[] = {
    {"RadioButton1", "timedSegments", Stored::Box},
    {"RadioButton2", "equalSegments", Stored::Box},
    {"RadioButton3", "clipList", Stored::Box},
    {"segmentTime", "segmentTime", Stored::Text},
    {"unitPop", "unitPop", Stored::Row},
    {"segmentNumber", "segmentNumber", Stored::Text},
    {"separatorPop", "seperatorPop", Stored::Row},
    {"splitStartPoint", "endSplitAt", Stored::Box},
    {"splitEndPoint", "startSplitAt", Stored::Box},
    {"splitAtKey", "splitAtKeyFrame", Stored::Box},
    {"openInFuser", "openInFuser", Stored::Box},
};

// The frame rate of the time codes while no movie is open.
constexpr double kDefaultFps = 29.97;

// The frame rate of a movie's time codes: from its frames once they are
// read, from its header while they are.
double FramesPerSecond(const media::Movie& movie)
{
    if (!movie.Indexed() && movie.FrameRate() > 0)
        return movie.FrameRate();
    return Globals::calcFPS(movie);
}

// The two pages of TabPanel1.
constexpr int kSettingsPage = 0;
constexpr int kClipListPage = 1;

std::function<void(ui::StaticText&)> Label(const char* text, ui::TextAlign align = ui::TextAlign::Default)
{
    return [text, align](ui::StaticText& t) {
        t.SetText(text);
        t.SetAlignment(align);
    };
}

// A label that wraps over several lines.
std::function<void(ui::StaticText&)> Wrapped(const char* text)
{
    return [text](ui::StaticText& t) {
        t.SetText(text);
        t.SetMultiline(true);
    };
}

// Blue and underlined, like a link.
std::function<void(ui::StaticText&)> Link(const char* text)
{
    return [text](ui::StaticText& t) {
        t.SetText(text);
        t.SetTextColor(ui::Color::FromHex(0x0000FF));
        t.SetUnderline(true);
    };
}

std::function<void(ui::PushButton&)> Button(const char* caption, int textSize = 0)
{
    return [caption, textSize](ui::PushButton& b) {
        b.SetCaption(caption);
        if (textSize)
            b.SetTextSize(textSize);
    };
}

// The window's default button.
std::function<void(ui::PushButton&)> DefaultCaption(const char* caption)
{
    return [caption](ui::PushButton& b) {
        b.SetCaption(caption);
        b.SetDefault(true);
        b.SetTextSize(12);
    };
}

// One of the six joined transport buttons.
std::function<void(ui::BevelButton&)> Bevel(const char* caption)
{
    return [caption](ui::BevelButton& b) {
        b.SetCaption(caption);
        b.SetTextSize(12);
    };
}

std::function<void(ui::CheckBox&)> Box(const char* caption, bool on = false)
{
    return [caption, on](ui::CheckBox& b) {
        b.SetCaption(caption);
        b.SetValue(on);
    };
}

std::function<void(ui::GroupBox&)> Caption(const char* caption)
{
    return [caption](ui::GroupBox& b) { b.SetCaption(caption); };
}

std::function<void(ui::PopupMenu&)> Rows(std::vector<std::string> rows, int selected)
{
    return [rows = std::move(rows), selected](ui::PopupMenu& p) {
        for (const auto& r : rows)
            p.AddRow(r);
        p.SetListIndex(selected);
    };
}

// A digits field holding `text`.
std::function<void(SelectAllNumbers&)> Digits(const char* text)
{
    return [text](SelectAllNumbers& f) {
        f.SetText(text);
        f.SetTextSize(12);
    };
}

template <class T> void TextSize12(T& control)
{
    control.SetTextSize(12);
}

void PreviewPlayer(SmartPlayer& p)
{
    p.SetController(false);
    // The player is laid out 16 pixels taller than the picture, for a
    // controller it does not show; the timeline covers part of that
    // strip, so the picture keeps to the place above it.
    p.SetControllerRoom(true);
    p.SetBorder(true);
    p.SetSpeaker(false);
    p.SetStepButtons(false);
}

// The hint on the player until a movie is loaded.
void DropHint(ui::StaticText& t)
{
    t.SetText("Drag and drop a movie here that you want to split");
    t.SetTextColor(ui::Color::FromHex(0xFFFFFF));
    t.SetTextSize(14);
    t.SetAlignment(ui::TextAlign::Center);
    t.SetMultiline(true);
}

void ErasedFirst(TimelineCanvas& c)
{
    c.SetEraseBackground(true);
}

void TwoPages(ui::TabPanel& t)
{
    t.AddPage("Settings");
    t.AddPage("Clip List");
    t.SetValue(kSettingsPage);
}

void ClipColumns(ClipListBox& l)
{
    l.SetColumnCount(3);
    l.SetHasHeading(true);
    l.SetHeading(0, "Start");
    l.SetHeading(1, "End");
    l.SetHeading(2, "Length");
    l.SetMultipleSelection(true);
}

// The popup's one design row, until its Open event fills in the formats.
void DesignFormatRow(FormatPopup& p)
{
    p.AddRow("QuickTime Movie");
    p.SetListIndex(0);
}

// Where a control lies: in the preview area's group box, in the movie
// properties box, or on a page of the tab panel.
ui::Design InPreview(const char* name, int left, int top, int width, int height)
{
    return ui::Design(name, left, top, width, height).In("GroupBox3");
}

ui::Design InProperties(const char* name, int left, int top, int width, int height)
{
    return ui::Design(name, left, top, width, height).In("GroupBox2");
}

ui::Design OnSettings(const char* name, int left, int top, int width, int height)
{
    return ui::Design(name, left, top, width, height).OnPage("TabPanel1", kSettingsPage);
}

ui::Design OnClipList(const char* name, int left, int top, int width, int height)
{
    return ui::Design(name, left, top, width, height).OnPage("TabPanel1", kClipListPage);
}

bool IsKey(const std::string& key, char upper)
{
    return key.size() == 1 && (key[0] == upper || key[0] == upper - 'A' + 'a');
}

} // namespace

std::function<std::unique_ptr<media::MovieLoad>(const std::string&)> splitClip::MovieLoader =
    [](const std::string& path) { return media::MovieLoad::Start(path); };

bool splitClip::SetUpWindow()
{
    SetMenuBar(MenuBar1::Instance());
    SetTitle("Split");
    SetSize(800, 587);
    SetMinimumSize(800, 456);
    SetMaximumSize(800, 32000);
    SetResizable(true);
    SetCloseBox(true);
    SetMinimizeBox(true);
    SetMaximizeBox(false);
    SetFrame(Frame::Document);
    SetPlacement(Placement::MainScreen);

    Bind("GroupBox3_Open", &splitClip::GroupBox3_Open);
    Bind("GroupBox3_DropObject", &splitClip::GroupBox3_DropObject);
    Bind("stopButton_Action", &splitClip::stopButton_Action);
    Bind("playButton_Action", &splitClip::playButton_Action);
    Bind("previewMovie_PositionUpdate", &splitClip::previewMovie_PositionUpdate);
    Bind("timeline_PositionChanged", &splitClip::timeline_PositionChanged);
    Bind("revButton_Action", &splitClip::revButton_Action);
    Bind("revToFront_Action", &splitClip::revToFront_Action);
    Bind("fwdToEnd_Action", &splitClip::fwdToEnd_Action);
    Bind("fwdButton_Action", &splitClip::fwdButton_Action);
    Bind("RadioButton1_Action", &splitClip::RadioButton1_Action);
    Bind("segmentTime_TextChange", &splitClip::segmentTime_TextChange);
    Bind("RadioButton2_Action", &splitClip::RadioButton2_Action);
    Bind("segmentNumber_TextChange", &splitClip::segmentNumber_TextChange);
    Bind("RadioButton3_Action", &splitClip::RadioButton3_Action);
    Bind("SetStartButton_Action", &splitClip::SetStartButton_Action);
    Bind("SetEndButton_Action", &splitClip::SetEndButton_Action);
    Bind("SetClipButton_Action", &splitClip::SetClipButton_Action);
    Bind("PushButton5_Action", &splitClip::PushButton5_Action);
    Bind("clips_Open", &splitClip::clips_Open);
    Bind("clips_Change", &splitClip::clips_Change);
    Bind("clips_ClipListUpdated", &splitClip::clips_ClipListUpdated);
    Bind("RemoveClip_Action", &splitClip::RemoveClip_Action);
    Bind("SaveClipList_Action", &splitClip::SaveClipList_Action);
    Bind("splitButton_Action", &splitClip::splitButton_Action);
    Bind("browseButton_Action", &splitClip::browseButton_Action);
    BindSettingsPage();
    return true;
}

// The controls, one a line in the order they are created: the member, the
// class, the design (name, left, top, width, height, where it lies) and the
// class's own design values.
splitClip::splitClip()
    : ui::Window("splitClip"),
      windowSetUp_(SetUpWindow()),
      GroupBox3(Add<ui::GroupBox>(ui::Design("GroupBox3", 20, 14, 340, 323))),
      posText(Add<ui::StaticText>(InPreview("posText", 265, 304, 85, 20),
                                  Label("00:00:00:00", ui::TextAlign::Right))),
      stopButton(Add<ui::BevelButton>(InPreview("stopButton", 79, 303, 38, 22), Bevel("Stop"))),
      playButton(Add<ui::BevelButton>(InPreview("playButton", 116, 303, 38, 22), Bevel("Play"))),
      previewMovie(Add<SmartPlayer>(InPreview("previewMovie", 30, 24, 320, 240), PreviewPlayer)),
      dropText(Add<ui::StaticText>(ui::Design("dropText", 100, 117, 180, 45).In("previewMovie"), DropHint)),
      timeline(Add<TimelineCanvas>(InPreview("timeline", 24, 271, 332, 20), ErasedFirst)),
      revButton(Add<ui::BevelButton>(InPreview("revButton", 59, 303, 21, 22), Bevel("<"))),
      revToFront(Add<ui::BevelButton>(InPreview("revToFront", 30, 303, 30, 22), Bevel("|<"))),
      fwdToEnd(Add<ui::BevelButton>(InPreview("fwdToEnd", 173, 303, 30, 22), Bevel(">|"))),
      fwdButton(Add<ui::BevelButton>(InPreview("fwdButton", 153, 303, 21, 22), Bevel(">"))),
      TabPanel1(Add<ui::TabPanel>(ui::Design("TabPanel1", 372, 14, 408, 515).StretchHeight(), TwoPages)),
      StaticText1(Add<ui::StaticText>(OnSettings("StaticText1", 381, 51, 116, 20), Label("Segment Settings"))),
      RadioButton1(Add<ui::RadioButton>(OnSettings("RadioButton1", 390, 76, 107, 20), Box("Split clip into", true))),
      segmentTime(Add<SelectAllNumbers>(OnSettings("segmentTime", 502, 75, 41, 22), Digits("1"))),
      StaticText2(Add<ui::StaticText>(OnSettings("StaticText2", 667, 76, 69, 20), Label("segments"))),
      unitPop(Add<ui::PopupMenu>(OnSettings("unitPop", 568, 75, 93, 22),
                                 Rows({"frame", "second", "minute", "hour"}, 1))),
      RadioButton2(Add<ui::RadioButton>(OnSettings("RadioButton2", 390, 109, 107, 20), Box("Split clip into"))),
      segmentNumber(Add<SelectAllNumbers>(OnSettings("segmentNumber", 502, 108, 41, 22), Digits("5"))),
      StaticText3(Add<ui::StaticText>(OnSettings("StaticText3", 568, 109, 103, 20), Label("equal segments"))),
      StaticText4(Add<ui::StaticText>(OnSettings("StaticText4", 381, 209, 100, 20), Label("Split Settings"))),
      Separator2(Add<ui::Separator>(OnSettings("Separator2", 473, 219, 278, 4))),
      StaticText5(Add<ui::StaticText>(OnSettings("StaticText5", 381, 336, 83, 20), Label("Save Settings"))),
      Separator3(Add<ui::Separator>(OnSettings("Separator3", 474, 346, 277, 4))),
      StaticText6(Add<ui::StaticText>(OnSettings("StaticText6", 390, 396, 74, 20), Label("Root name:"))),
      RootName(Add<ui::EditField>(OnSettings("RootName", 473, 395, 263, 22), TextSize12<ui::EditField>)),
      StaticText7(Add<ui::StaticText>(OnSettings("StaticText7", 390, 428, 153, 20), Label("Separate numbers with:"))),
      separatorPop(Add<ui::PopupMenu>(OnSettings("separatorPop", 551, 427, 110, 20),
                                      Rows({"Nothing", "Space", "Underscore", "Dash"}, 0))),
      rootPrev(Add<ui::StaticText>(OnSettings("rootPrev", 390, 462, 361, 20), Wrapped("Preview:"))),
      RadioButton3(Add<ui::RadioButton>(OnSettings("RadioButton3", 390, 142, 235, 20),
                                        Box("Split clip according to clip list"))),
      SetStartButton(Add<ui::PushButton>(OnClipList("SetStartButton", 571, 54, 46, 20), Button("Set"))),
      SetEndButton(Add<ui::PushButton>(OnClipList("SetEndButton", 571, 86, 46, 20), Button("Set"))),
      StaticText8(Add<ui::StaticText>(OnClipList("StaticText8", 385, 54, 78, 20),
                                      Label("Start point:", ui::TextAlign::Right))),
      StaticText9(Add<ui::StaticText>(OnClipList("StaticText9", 385, 86, 78, 20),
                                      Label("End point:", ui::TextAlign::Right))),
      SetClipButton(Add<ui::PushButton>(OnClipList("SetClipButton", 629, 86, 80, 20), Button("Set Clip"))),
      startText(Add<ui::StaticText>(OnClipList("startText", 475, 54, 84, 20), Label("00:00:00:00"))),
      endText(Add<ui::StaticText>(OnClipList("endText", 475, 86, 84, 20), Label("00:00:00:00"))),
      PushButton5(Add<ui::PushButton>(OnClipList("PushButton5", 629, 54, 80, 20), Button("Swap"))),
      clips(Add<ClipListBox>(OnClipList("clips", 384, 118, 384, 362).StretchHeight(), ClipColumns)),
      RemoveClip(Add<ui::PushButton>(OnClipList("RemoveClip", 688, 492, 80, 20).FollowBottom().Disabled(),
                                     Button("Remove"))),
      SaveClipList(Add<ui::PushButton>(OnClipList("SaveClipList", 385, 492, 121, 20).FollowBottom().Disabled(),
                                       Button("Save Clip List..."))),
      FormatPop(Add<FormatPopup>(OnSettings("FormatPop", 447, 364, 193, 20), DesignFormatRow)),
      StaticText10(Add<ui::StaticText>(OnSettings("StaticText10", 390, 364, 52, 20), Label("Format:"))),
      ExportSettings(Add<ui::PushButton>(OnSettings("ExportSettings", 652, 364, 84, 20).Disabled(),
                                         Button("Settings..."))),
      splitStartPoint(Add<ui::CheckBox>(OnSettings("splitStartPoint", 390, 237, 135, 20), Box("Start splitting at:"))),
      startSplitText(Add<ui::StaticText>(OnSettings("startSplitText", 525, 237, 84, 20), Label("00:00:00:00"))),
      setSplitStart(Add<ui::PushButton>(OnSettings("setSplitStart", 615, 235, 46, 20), Button("Set"))),
      splitEndPoint(Add<ui::CheckBox>(OnSettings("splitEndPoint", 390, 267, 132, 20), Box("Stop splitting at:"))),
      endSplitText(Add<ui::StaticText>(OnSettings("endSplitText", 525, 267, 84, 20), Label("00:00:00:00"))),
      setSplitEnd(Add<ui::PushButton>(OnSettings("setSplitEnd", 615, 266, 46, 20), Button("Set"))),
      StaticText11(Add<ui::StaticText>(OnSettings("StaticText11", 534, 297, 100, 20), Link("What is this?"))),
      splitAtKey(Add<ui::CheckBox>(OnSettings("splitAtKey", 390, 297, 135, 20), Box("Split at keyframes"))),
      segmentLength(Add<ui::StaticText>(OnSettings("segmentLength", 411, 174, 340, 20), Label("Length: 00:00:00.00"))),
      Separator1(Add<ui::Separator>(OnSettings("Separator1", 502, 61, 249, 4))),
      openInFuser(Add<ui::CheckBox>(OnSettings("openInFuser", 390, 494, 235, 20),
                                    Box("Open saved clips in Fuse window"))),
      segmentUpDown(Add<ui::UpDownArrows>(OnSettings("segmentUpDown", 549, 108, 13, 23))),
      timeUpDown(Add<ui::UpDownArrows>(OnSettings("timeUpDown", 549, 75, 13, 23))),
      splitButton(Add<ui::PushButton>(ui::Design("splitButton", 690, 541, 90, 20).FollowBottom(),
                                      DefaultCaption("Split"))),
      GroupBox2(Add<ui::GroupBox>(ui::Design("GroupBox2", 20, 381, 340, 148), Caption("Movie Properties"))),
      movieName(Add<ui::StaticText>(InProperties("movieName", 30, 405, 320, 34), Wrapped("Name:"))),
      movieLength(Add<ui::StaticText>(InProperties("movieLength", 30, 473, 240, 20), Label("Length:"))),
      movieSize(Add<ui::StaticText>(InProperties("movieSize", 30, 503, 240, 20), Label("Size:"))),
      movieDimensions(Add<ui::StaticText>(InProperties("movieDimensions", 30, 443, 240, 20), Label("Dimensions: "))),
      browseButton(Add<ui::PushButton>(ui::Design("browseButton", 260, 349, 100, 20), Button("Browse...", 12)))
{
    qExporter.SetProgress(2);
    // The movie being read is looked at every 20 ms; once read, the window
    // takes it.
    loadTimer_->SetPeriod(20);
    loadTimer_->Action = [this] {
        if (loading_ && loading_->Done() && IsOpen() && !IsClosing())
            finishLoading();
    };

    AddMenuHandler("FileClose", [this] { return _FileClose_Action(); });
}

splitClip::~splitClip() = default;

double splitClip::GetFPS() const
{
    return fps;
}

std::string splitClip::TimeCode(double seconds) const
{
    return Globals::calcLength(seconds, fps);
}

// ---- the window ----

void splitClip::Event_Open()
{
    Preferences::LoadPos(*this);
}

void splitClip::Event_Close()
{
    // A movie still being read goes with the window: its thread stops.
    loadTimer_->SetMode(ui::Timer::ModeOff);
    loading_.reset();
    Preferences::SavePos(*this);
    Globals::splitWin = nullptr;
}

bool splitClip::_FileClose_Action()
{
    Close();
    return false;
}

bool splitClip::Event_KeyDown(const std::string& key)
{
    if (key == " ") {
        if (previewMovie.isPlaying)
            previewMovie.Stop();
        else
            previewMovie.Play();
        return true;
    }
    if (IsKey(key, 'I')) {
        SetStartButton.Push();
        return true;
    }
    if (IsKey(key, 'O')) {
        SetEndButton.Push();
        SetClipButton.Push();
        return true;
    }
    return false;
}

bool splitClip::Event_KeyPreview(ui::Control& target, const std::string& key)
{
    if (target.Name() == "RootName")
        return false;
    if (key == " " || IsKey(key, 'I') || IsKey(key, 'O'))
        return Event_KeyDown(key);
    return false;
}

// ---- getting a movie in ----

void splitClip::GroupBox3_Open()
{
    GroupBox3.AcceptFileDrop(FileTypes::SpecialAny().Name);
}

void splitClip::GroupBox3_DropObject(ui::DragItem& item, int)
{
    if (item.FolderItemAvailable())
        loadMovie(item.FolderItem());
}

void splitClip::browseButton_Action()
{
    if (auto f = ui::GetOpenFolderItem(FileTypes::SpecialAny().Name))
        loadMovie(*f);
}

void splitClip::loadMovie(const ui::FolderItem& f)
{
    if (previewMovie.isPlaying)
        previewMovie.Stop();

    // The header is read here; the packets are read on the load's own
    // thread while the window shows the movie. A file that is no movie
    // leaves the movie that was open, with everything the window shows of
    // it.
    auto load = MovieLoader(f.AbsolutePath());
    if (!load) {
        ui::MsgBox(kCannotOpen);
        return;
    }
    // A movie still being read before this one is dropped with its thread.
    loading_ = std::move(load);
    curMovie = loading_->Opened();

    dropText.SetVisible(false);
    fps = FramesPerSecond(*curMovie);
    sizePlayerControls(curMovie->MovieWidth(), curMovie->MovieHeight());

    startSplitAt = 0;
    endSplitAt = curMovie->Duration();
    showMovieTimes();
    timeline.SetPosition(0, false);

    previewMovie.SetMovie(curMovie);

    movieName.SetText("Name: " + f.Name());
    movieDimensions.SetText("Dimensions: " + ui::Str(curMovie->MovieWidth()) + " x " +
                            ui::Str(curMovie->MovieHeight()));
    movieSize.SetText("Size: " + Globals::calcSize(f.Length()));

    RootName.SetText(RootNameOf(f.Name()));
    if (!RadioButton1.Value() && !RadioButton2.Value())
        segmentLength.SetText("Length: Various (0 clips)");
    clips.Reset();
    ExportSettings.SetEnabled(true);
    // Choosing the row again opens the exporter for it now that a movie is
    // there (the popup's Change).
    FormatPop.SetListIndex(FormatPop.ListIndex());
    updateLengthPreview();
    if (loading_)
        loadTimer_->SetMode(ui::Timer::ModeMultiple);
}

bool splitClip::Loading() const { return loading_ != nullptr; }

void splitClip::finishLoading()
{
    loadTimer_->SetMode(ui::Timer::ModeOff);
    if (!loading_)
        return;
    const std::unique_ptr<media::MovieLoad> load = std::move(loading_);
    auto movie = load->Take();
    // Packets that make no movie after all: as with a file that does not
    // open, the window keeps what it shows and has no movie to split.
    if (!movie) {
        curMovie = nullptr;
        ui::MsgBox(kCannotOpen);
        return;
    }
    // What the packets tell where the header told otherwise: the frame
    // rate of the time codes and the exact duration, with the stop point
    // still at the end when it was there.
    const double headerDuration = curMovie->Duration();
    const double headerFps = fps;
    curMovie = std::move(movie);
    fps = Globals::calcFPS(*curMovie);
    previewMovie.UpdateMovie(curMovie);
    const double duration = curMovie->Duration();
    if (duration != headerDuration || fps != headerFps) {
        if (endSplitAt == headerDuration)
            endSplitAt = duration;
        showMovieTimes();
        timeline.SetPosition(previewMovie.Position(), true);
    }
    updateLengthPreview();
}

void splitClip::showMovieTimes()
{
    const double duration = curMovie->Duration();
    startSplitText.SetText(TimeCode(startSplitAt));
    endSplitText.SetText(TimeCode(endSplitAt));
    movieLength.SetText("Length: " + TimeCode(duration));
    timeline.SetDuration(duration);
    timeline.SetStart(startSplitAt);
    timeline.SetEnd(endSplitAt);
}

bool splitClip::awaitMovie()
{
    while (loading_ && !loading_->Done()) {
        if (!ui::YieldToEventLoop(*this))
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    finishLoading();
    return IsOpen() && !IsClosing();
}

double splitClip::calcDuration()
{
    const double s = splitStartPoint.Value() ? startSplitAt : 0;
    const double e = splitEndPoint.Value() ? endSplitAt : curMovie->Duration();
    if (e - s < 0)
        return curMovie->Duration();
    return e - s;
}

namespace {

// The length line when the split would write nothing: why, in the
// planner's words.
std::string NothingLine(const std::string& error)
{
    std::string reason = error.rfind("Error: ", 0) == 0 ? error.substr(7) : error;
    if (!reason.empty() && reason[0] >= 'A' && reason[0] <= 'Z')
        reason[0] = char(reason[0] - 'A' + 'a');
    return "Length: none (" + reason + ")";
}

} // namespace

void splitClip::updateLengthPreview()
{
    if (!curMovie)
        fps = kDefaultFps;

    const bool byLength = RadioButton1.Value();
    const bool bySegments = RadioButton2.Value();
    // While its frames are read, a movie has no key frames to count by.
    const bool reading = curMovie && !curMovie->Indexed();

    // What Split would write for the settings now: the count of files, the
    // cuts the timeline can show, the time they cover; counted by the
    // planner that the split itself uses.
    struct Preview {
        SplitOutline outline;
        std::vector<double> cuts;
        double covered = 0;
    };
    const auto preview = [this] {
        Preview p;
        timeline::ShownCuts shown(curMovie->Duration());
        bool first = true;
        p.outline = OutlineSplit(splitSettings(), [&](double start, double length) {
            // Every segment after the first begins at a cut.
            if (!first)
                shown.Add(start);
            first = false;
            p.covered += length;
        });
        p.cuts = shown.Times();
        return p;
    };

    if (byLength) {
        const int n = ui::ToInt32(ui::Val(segmentTime.Text()));
        if (n < 1) {
            splitButton.SetEnabled(false);
        } else {
            const int row = unitPop.ListIndex();
            const auto unit = row >= 1 && row <= 3 ? LengthUnit(row) : LengthUnit::Frame;
            double length = n * SecondsPerUnit(unit, fps);
            if (curMovie && reading) {
                // The count waits for the frames; Split waits for them too.
                splitButton.SetEnabled(true);
                segmentLength.SetText("Length: " + TimeCode(std::min(length, calcDuration())));
                timeline.SetSplitsAt({});
            } else if (curMovie) {
                const double span = calcDuration();
                if (span < length)
                    length = span;
                const Preview p = preview();
                splitButton.SetEnabled(p.outline.files > 0);
                if (p.outline.error.empty())
                    segmentLength.SetText("Length: " + TimeCode(length) + " (" + ui::Str(p.outline.files) +
                                          " segments)");
                else
                    segmentLength.SetText(NothingLine(p.outline.error));
                timeline.SetSplitsAt(p.cuts);
            } else {
                splitButton.SetEnabled(true);
                segmentLength.SetText("Length: " + TimeCode(length));
            }
        }
    } else if (bySegments) {
        const int n = ui::ToInt32(ui::Val(segmentNumber.Text()));
        if (n < 1) {
            splitButton.SetEnabled(false);
        } else if (curMovie && reading) {
            splitButton.SetEnabled(true);
            segmentLength.SetText("Length: " + TimeCode(calcDuration() / n));
            timeline.SetSplitsAt({});
        } else if (curMovie) {
            const Preview p = preview();
            const std::int32_t files = p.outline.files;
            splitButton.SetEnabled(files > 0);
            if (!p.outline.error.empty())
                segmentLength.SetText(NothingLine(p.outline.error));
            else if (files == n)
                segmentLength.SetText("Length: " + TimeCode(calcDuration() / n));
            else
                // Fewer files than asked for (no more than the frames, key
                // frames that leave segments empty): the count says so.
                segmentLength.SetText("Length: " + TimeCode(p.covered / files) + " (" + ui::Str(files) + " segments)");
            timeline.SetSplitsAt(p.cuts);
        }
    } else if (RadioButton3.Value()) {
        segmentLength.SetText("Length: Various (" + ui::Str(clips.GetSegmentCount() + 1) + " clips)");
        timeline.SetSplitsByClipList(clips);
    }

    const bool points = byLength || bySegments;
    for (ui::Control* c : std::initializer_list<ui::Control*>{&splitStartPoint, &splitEndPoint, &startSplitText,
                                                               &endSplitText, &setSplitStart, &setSplitEnd})
        c->SetEnabled(points);
}

void splitClip::sizePlayerControls(std::int32_t width, std::int32_t height)
{
    const PlayerFit fit = FitPlayer(width, height);
    previewMovie.SetBounds(fit.left, previewMovie.Top(), fit.width, fit.height + 16);

    timeline.SetTop(previewMovie.Top() + fit.height + 7);

    const int row = timeline.Top() + timeline.Height() + 12;
    for (ui::BevelButton* b : {&revToFront, &revButton, &stopButton, &playButton, &fwdButton, &fwdToEnd})
        b->SetTop(row);
    posText.SetTop(row + 1);

    GroupBox3.SetHeight(revToFront.Top() + revToFront.Height() + 10 - GroupBox3.Top());
    browseButton.SetTop(GroupBox3.Top() + GroupBox3.Height() + 12);

    // The properties box takes its labels along.
    const int shift = browseButton.Top() + browseButton.Height() + 12 - GroupBox2.Top();
    GroupBox2.SetTop(GroupBox2.Top() + shift);
    for (ui::StaticText* label : {&movieName, &movieLength, &movieSize, &movieDimensions})
        label->SetTop(label->Top() + shift);
}

// ---- playing and the position ----

void splitClip::stopButton_Action()
{
    previewMovie.Stop();
}

void splitClip::playButton_Action()
{
    previewMovie.Play();
}

void splitClip::revToFront_Action()
{
    timeline.SetPosition(0, false);
}

void splitClip::revButton_Action()
{
    timeline.SetPosition(previewMovie.Position() - 1 / fps, false);
}

void splitClip::fwdButton_Action()
{
    timeline.SetPosition(previewMovie.Position() + 1 / fps, false);
}

void splitClip::fwdToEnd_Action()
{
    timeline.SetPosition(previewMovie.Duration(), false);
}

void splitClip::previewMovie_PositionUpdate(double position)
{
    timeline.SetPosition(position, true);
}

void splitClip::timeline_PositionChanged(double position, bool fromPlayer)
{
    // The player is never moved by its own reports; a click or drag while
    // it plays moves it without stopping it.
    if (!fromPlayer) {
        if (timeline.IsScrubbing())
            previewMovie.Scrub(position);
        else
            previewMovie.SetPosition(position);
        previewMovie.Refresh(true);
    }
    posText.SetText(TimeCode(position));
    posText.Refresh(true);
}

// ---- marking clips ----

void splitClip::SetStartButton_Action()
{
    // While the movie plays: the frame on the screen, not the clock ahead of it.
    startPos = previewMovie.ShownTime();
    startText.SetText(TimeCode(startPos));
}

void splitClip::SetEndButton_Action()
{
    endPos = previewMovie.ShownTime();
    endText.SetText(TimeCode(endPos));
}

void splitClip::PushButton5_Action()
{
    std::swap(startPos, endPos);
    startText.SetText(TimeCode(startPos));
    endText.SetText(TimeCode(endPos));
}

void splitClip::SetClipButton_Action()
{
    clips.AddSegment(startPos, endPos);
    RadioButton3.SetValue(true);
}

void splitClip::clips_Open()
{
    clips.SetHeading(0, "Start");
    clips.SetHeading(1, "End");
    clips.SetHeading(2, "Length");
}

void splitClip::clips_Change()
{
    RemoveClip.SetEnabled(clips.ListIndex() != -1);
}

void splitClip::RemoveClip_Action()
{
    clips.RemoveSelected();
}

void splitClip::clips_ClipListUpdated(int lastIndex)
{
    if (RadioButton3.Value()) {
        splitButton.SetEnabled(lastIndex >= 0);
        segmentLength.SetText("Length: Various (" + ui::Str(lastIndex + 1) + " clips)");
    }
    if (lastIndex >= 0) {
        if (clips.ListIndex() != -1)
            RemoveClip.SetEnabled(true);
        SaveClipList.SetEnabled(true);
    } else {
        RemoveClip.SetEnabled(false);
        SaveClipList.SetEnabled(false);
    }
    updateLengthPreview();
}

void splitClip::SaveClipList_Action()
{
    ui::SaveAsDialog dlg;
    dlg.InitialDirectory = ui::SpecialFolder::UserHome();
    dlg.PromptText = "Save clip list as";
    dlg.SuggestedFileName = "Clip List.txt";
    dlg.Title = "Save Clip List";
    dlg.Filter = FileTypes::Text().ToString();
    const auto chosen = dlg.ShowModal();
    if (!chosen)
        return;

    // The list goes to a new file beside the chosen one, which it replaces
    // only once all of it is on the disk: a failed write (a full disk)
    // leaves whatever was there and no partial list.
    ui::FolderItem fresh;
    auto stream = chosen->CreateTextFileBeside(fresh);
    if (!stream) {
        ui::MsgBox(kCannotWriteClipList);
        return;
    }
    const std::string tab = ui::Chr(9);
    bool written = true;
    bool goOn = true;
    int i = 0;
    for (; i <= clips.GetSegmentCount() && written && goOn; ++i) {
        const Segment& clip = clips.GetSegment(i);
        written = stream->WriteLine(TimeCode(clip.getStart()) + tab + TimeCode(clip.getEnd()) + tab +
                                    TimeCode(clip.getDuration()));
        goOn = ui::YieldToEventLoop(*this);
    }
    if (!stream->Close())
        written = false;
    stream.reset();
    // The window closed or the program quit before the whole list was
    // written: half a list is no list, and there is nobody left to tell.
    if (!goOn && i <= clips.GetSegmentCount()) {
        fresh.Delete();
        return;
    }
    if (!written || !fresh.MoveFileOver(*chosen)) {
        fresh.Delete();
        ui::MsgBox(kCannotWriteClipList);
    }
}

// ---- split modes (the length line follows every change) ----

void splitClip::RadioButton1_Action()
{
    updateLengthPreview();
}

void splitClip::RadioButton2_Action()
{
    updateLengthPreview();
}

void splitClip::RadioButton3_Action()
{
    splitButton.SetEnabled(clips.GetSegmentCount() >= 0);
    updateLengthPreview();
}

void splitClip::segmentTime_TextChange()
{
    updateLengthPreview();
}

void splitClip::segmentNumber_TextChange()
{
    updateLengthPreview();
}

// ---- the split ----

void splitClip::splitButton_Action()
{
    if (ExportRun::RefuseWhileRunning())
        return;
    // A movie still being read is waited for, the window kept live.
    if (loading_ && !awaitMovie())
        return;
    if (!curMovie) {
        ui::MsgBox("Error: You have not selected a movie to split");
        return;
    }
    if (RadioButton3.Value() && clips.GetSegmentCount() == -1) {
        ui::MsgBox("You have not specified any clips in your clip list.");
        return;
    }
    qExporter.sep = SeparatorText(separatorPop.ListIndex());
    const int formatRow = FormatPop.ListIndex();
    qExporter.ext = formatRow >= 0 && size_t(formatRow) < Globals::ExporterTypes.size()
                        ? Globals::ExporterTypes[size_t(formatRow)].Extension
                        : std::string();
    // Everything is checked before the user is asked where the files go.
    if (!qExporter.Component()) {
        ui::MsgBox(kCannotOpenExporter);
        return;
    }
    if (qExporter.ext.empty())
        qExporter.ext = qExporter.FileNameExtension();
    const SplitPlan plan = planSplit();
    if (!plan.error.empty()) {
        ui::MsgBox(plan.error);
        return;
    }

    ui::SelectFolderDialog dlg;
    dlg.ActionButtonCaption = "Save";
    dlg.PromptText = "Select location for movie segments";
    dlg.Title = "Save Segments";
    const std::optional<ui::FolderItem> folder = dlg.ShowModal();
    if (!folder || !ConfirmDestination(plan, *folder, curMovie->Path(), OutputOf(qExporter)))
        return;
    // A run may have started in the other window while the dialogs showed.
    if (ExportRun::RefuseWhileRunning())
        return;

    const RunResult result = splitMovie(*folder, plan);
    switch (result.What()) {
    case RunResult::Outcome::Done:
        break;
    case RunResult::Outcome::Stopped:
        // The window closed or the program quit during the run: nothing more.
        return;
    case RunResult::Outcome::ExportFailed:
        ShowExportFailure(result.Failure());
        return;
    case RunResult::Outcome::CannotCreate:
        ui::MsgBox(CannotCreateSegmentText());
        return;
    case RunResult::Outcome::CannotOpenClip:
    case RunResult::Outcome::Unknown:
        ui::MsgBox(UnknownSplitErrorText());
        return;
    }
    if (openInFuser.Value()) {
        if (WindowFactories::fuseSplitFiles)
            WindowFactories::fuseSplitFiles(SavedExports);
    } else if (Preferences::LoadBool("showInFinder")) {
        folder->Launch();
    }
}

SplitSettings splitClip::splitSettings()
{
    SplitSettings s;
    if (RadioButton1.Value())
        s.mode = SplitMode::SegmentLength;
    else if (RadioButton2.Value())
        s.mode = SplitMode::EqualSegments;
    else
        s.mode = SplitMode::ClipList;
    s.duration = curMovie->Duration();
    s.fps = fps;
    s.startPoint = splitStartPoint.Value() ? startSplitAt : 0;
    s.stopPoint = splitEndPoint.Value() ? endSplitAt : s.duration;
    s.lengthValue = ui::Val(segmentTime.Text());
    const int unitRow = unitPop.ListIndex();
    s.unit = unitRow >= 1 && unitRow <= 3 ? LengthUnit(unitRow) : LengthUnit::Frame;
    s.segmentCount = ui::Val(segmentNumber.Text());
    for (int i = 0; i <= clips.GetSegmentCount(); ++i) {
        const Segment& clip = clips.GetSegment(i);
        s.clips.push_back({clip.getStart(), clip.getEnd()});
    }
    s.atKeyFrames = splitAtKey.Value();
    if (s.atKeyFrames)
        s.nextKeyFrame = KeyFramesOf(curMovie);
    s.rootName = RootName.Text();
    s.separator = qExporter.sep;
    s.extension = qExporter.ext;
    return s;
}

SplitPlan splitClip::planSplit()
{
    return PlanSplit(splitSettings());
}

RunResult splitClip::splitMovie(const ui::FolderItem& folder, const SplitPlan& plan)
{
    // Every segment reads the movie opened when it was loaded, with its
    // packet index; the run keeps it even if the window lets it go.
    const std::shared_ptr<const media::EditableMovie> source = curMovie;
    const int maximum = ui::ToInt32(static_cast<double>(plan.segments.size()) * 100);
    ExportRun run(this, [maximum](Progress& sheet) {
        sheet.splitBar->SetValue(0);
        sheet.splitBar->SetMaximum(maximum);
    });
    SavedExports.clear();
    // Only movie files go to the fuse window: a picture sequence's pictures
    // are stills, not the clip, and the name they are numbered after is
    // never written.
    const bool pictures = OutputOf(qExporter).pictures;
    try {
        return WriteSplit(run, qExporter, *source, plan, folder, [this, pictures](size_t, const ui::FolderItem& file) {
            if (!pictures && file.Exists())
                SavedExports.push_back(file);
        });
    } catch (const std::exception&) {
        return RunResult::Unknown();
    }
}

// ---- the Settings page ----

void splitClip::BindSettingsPage()
{
    for (const StoredOption& o : kStoredOptions) {
        const std::string name = o.control;
        Bind<void()>(name + "_Open", std::function<void()>([this, o] {
            switch (o.kind) {
            case Stored::Box:
                Find<ui::CheckBox>(o.control).SetValue(Preferences::LoadBool(o.key));
                break;
            case Stored::Text:
                Find<ui::EditField>(o.control).SetText(Preferences::LoadPref(o.key));
                break;
            case Stored::Row: {
                // An edited or damaged file may hold any number; a row the
                // popup lacks would leave it with no unit or separator.
                auto& pop = Find<ui::PopupMenu>(o.control);
                int row = ui::ToInt32(ui::Val(Preferences::LoadPref(o.key)));
                if (row < 0 || row >= pop.ListCount())
                    row = 0;
                pop.SetListIndex(row);
                break;
            }
            }
        }));
        Bind<void()>(name + "_Close", std::function<void()>([this, o] {
            switch (o.kind) {
            case Stored::Box:
                Preferences::SavePref(o.key, Find<ui::CheckBox>(o.control).Value());
                break;
            case Stored::Text:
                Preferences::SavePref(o.key, Find<ui::EditField>(o.control).Text());
                break;
            case Stored::Row:
                Preferences::SavePref(o.key, ui::Str(Find<ui::PopupMenu>(o.control).ListIndex()));
                break;
            }
        }));
    }

    Bind("unitPop_Change", &splitClip::unitPop_Change);
    Bind("timeUpDown_Up", &splitClip::timeUpDown_Up);
    Bind("timeUpDown_Down", &splitClip::timeUpDown_Down);
    Bind("segmentUpDown_Up", &splitClip::segmentUpDown_Up);
    Bind("segmentUpDown_Down", &splitClip::segmentUpDown_Down);
    Bind("setSplitStart_Action", &splitClip::setSplitStart_Action);
    Bind("setSplitEnd_Action", &splitClip::setSplitEnd_Action);
    Bind("splitStartPoint_Action", &splitClip::splitStartPoint_Action);
    Bind("splitEndPoint_Action", &splitClip::splitEndPoint_Action);
    Bind("StaticText11_MouseDown", &splitClip::StaticText11_MouseDown);
    Bind("StaticText11_MouseEnter", &splitClip::StaticText11_MouseEnter);
    Bind("StaticText11_MouseExit", &splitClip::StaticText11_MouseExit);
    Bind("separatorPop_Change", &splitClip::separatorPop_Change);
    Bind("RootName_TextChange", &splitClip::RootName_TextChange);
    Bind("FormatPop_Change", &splitClip::FormatPop_Change);
    Bind("ExportSettings_Action", &splitClip::ExportSettings_Action);
}

void splitClip::unitPop_Change()
{
    // The same number in the new unit: the length line follows.
    segmentTime.SetText(segmentTime.Text());
}

namespace {

// One step of a number field's arrows. Up has no bound; Down stops at
// `lowest`. An empty field counts as 0.
void StepField(ui::EditField& field, int step, int lowest)
{
    const std::int32_t n = ui::ToInt32(ui::Val(field.Text()));
    if (step > 0)
        field.SetText(ui::Str(std::int64_t(n) + 1));
    else if (n > lowest)
        field.SetText(ui::Str(n - 1));
}

} // namespace

void splitClip::timeUpDown_Up()
{
    StepField(segmentTime, 1, 1);
}

void splitClip::timeUpDown_Down()
{
    StepField(segmentTime, -1, 1);
}

void splitClip::segmentUpDown_Up()
{
    StepField(segmentNumber, 1, 2);
}

void splitClip::segmentUpDown_Down()
{
    StepField(segmentNumber, -1, 2);
}

void splitClip::setSplitStart_Action()
{
    // No comparison with the stop point: a start after it makes the split
    // take the whole movie (calcDuration). Like the clip marks, the point is
    // the start of the frame on the screen, which the read-out shows.
    startSplitAt = previewMovie.ShownTime();
    startSplitText.SetText(TimeCode(startSplitAt));
    splitStartPoint.SetValue(true);
}

void splitClip::setSplitEnd_Action()
{
    // The split stops where the frame on the screen starts.
    endSplitAt = previewMovie.ShownTime();
    // Checked whether or not the start point is in use.
    if (endSplitAt < startSplitAt) {
        ui::Beep();
        endSplitAt = startSplitAt;
    }
    endSplitText.SetText(TimeCode(endSplitAt));
    splitEndPoint.SetValue(true);
}

void splitClip::splitStartPoint_Action()
{
    timeline.SetStart(splitStartPoint.Value() ? startSplitAt : 0);
    updateLengthPreview();
}

void splitClip::splitEndPoint_Action()
{
    if (splitEndPoint.Value())
        timeline.SetEnd(endSplitAt);
    else if (curMovie)
        timeline.SetEnd(curMovie->Duration());
    updateLengthPreview();
}

bool splitClip::StaticText11_MouseDown(int, int)
{
    ui::MsgBox(kWhatIsThis);
    return false;
}

void splitClip::StaticText11_MouseEnter()
{
    StaticText11.SetMouseCursor(ui::Cursors::FingerPointer);
}

void splitClip::StaticText11_MouseExit()
{
    StaticText11.SetMouseCursor(ui::Cursors::StandardPointer);
}

void splitClip::separatorPop_Change()
{
    RootName.SetText(RootName.Text());
}

void splitClip::RootName_TextChange()
{
    qExporter.sep = SeparatorText(separatorPop.ListIndex());
    // Until the format popup has opened it shows its design row, which the
    // table may not hold; a row that is no format gives no extension.
    const int row = FormatPop.ListIndex();
    const auto& formats = Globals::ExporterTypes;
    const std::string extension =
        row >= 0 && std::size_t(row) < formats.size() ? formats[std::size_t(row)].Extension : std::string();
    rootPrev.SetText("Preview: " + RootName.Text() + qExporter.sep + "001." + extension);
}

void splitClip::FormatPop_Change()
{
    const int row = FormatPop.ListIndex();
    const auto& formats = Globals::ExporterTypes;
    if (curMovie && row >= 0 && std::size_t(row) < formats.size()) {
        const ExportFormat& format = formats[std::size_t(row)];
        if (!qExporter.OpenExporter(format.FileType, format.Creator))
            ui::MsgBox(kCannotOpenExporter);
        // These two formats take no settings of their own.
        ExportSettings.SetEnabled(format.Title != "iPhone" && format.Title != "iPod");
    }
    // The preview line shows the format's extension.
    RootName.SetText(RootName.Text());
}

void splitClip::ExportSettings_Action()
{
    if (curMovie)
        qExporter.SetupDialog(*curMovie);
    else
        ui::MsgBox(kNoMovieForSettings);
}
