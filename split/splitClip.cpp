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
// other end.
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

std::function<void(ui::PushButton&)> Button(const char* caption, int textSize = 0)
{
    return [caption, textSize](ui::PushButton& b) {
        b.SetCaption(caption);
        if (textSize)
            b.SetTextSize(textSize);
    };
}

std::function<void(ui::CheckBox&)> Box(const char* caption, bool on = false)
{
    return [caption, on](ui::CheckBox& b) {
        b.SetCaption(caption);
        b.SetValue(on);
    };
}

std::function<void(ui::PopupMenu&)> Rows(std::vector<std::string> rows, int selected)
{
    return [rows = std::move(rows), selected](ui::PopupMenu& p) {
        for (const auto& r : rows)
            p.AddRow(r);
        p.SetListIndex(selected);
    };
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

splitClip::splitClip() : ui::Window("splitClip")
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

    // Controls, in creation order. The preview area first.
    Add<ui::GroupBox>(ui::Design("GroupBox3", 20, 14, 340, 323));
    Add<ui::StaticText>(ui::Design("posText", 265, 304, 85, 20).In("GroupBox3"),
                        Label("00:00:00:00", ui::TextAlign::Right));
    auto bevel = [](const char* caption) {
        return [caption](ui::BevelButton& b) {
            b.SetCaption(caption);
            b.SetTextSize(12);
        };
    };
    Add<ui::BevelButton>(ui::Design("stopButton", 79, 303, 38, 22).In("GroupBox3"), bevel("Stop"));
    Add<ui::BevelButton>(ui::Design("playButton", 116, 303, 38, 22).In("GroupBox3"), bevel("Play"));
    Add<SmartPlayer>(ui::Design("previewMovie", 30, 24, 320, 240).In("GroupBox3"), [](SmartPlayer& p) {
        p.SetController(false);
        // The player is laid out 16 pixels taller than the picture, for a
        // controller it does not show; the timeline covers part of that
        // strip, so the picture keeps to the place above it.
        p.SetControllerRoom(true);
        p.SetBorder(true);
        p.SetSpeaker(false);
        p.SetStepButtons(false);
    });
    Add<ui::StaticText>(ui::Design("dropText", 100, 117, 180, 45).In("previewMovie"), [](ui::StaticText& t) {
        t.SetText("Drag and drop a movie here that you want to split");
        t.SetTextColor(ui::Color::FromHex(0xFFFFFF));
        t.SetTextSize(14);
        t.SetAlignment(ui::TextAlign::Center);
        t.SetMultiline(true);
    });
    Add<TimelineCanvas>(ui::Design("timeline", 24, 271, 332, 20).In("GroupBox3"),
                        [](TimelineCanvas& c) { c.SetEraseBackground(true); });
    Add<ui::BevelButton>(ui::Design("revButton", 59, 303, 21, 22).In("GroupBox3"), bevel("<"));
    Add<ui::BevelButton>(ui::Design("revToFront", 30, 303, 30, 22).In("GroupBox3"), bevel("|<"));
    Add<ui::BevelButton>(ui::Design("fwdToEnd", 173, 303, 30, 22).In("GroupBox3"), bevel(">|"));
    Add<ui::BevelButton>(ui::Design("fwdButton", 153, 303, 21, 22).In("GroupBox3"), bevel(">"));

    // The tab panel and its pages.
    Add<ui::TabPanel>(ui::Design("TabPanel1", 372, 14, 408, 515).StretchHeight(), [](ui::TabPanel& t) {
        t.AddPage("Settings");
        t.AddPage("Clip List");
        t.SetValue(kSettingsPage);
    });
    Add<ui::StaticText>(OnSettings("StaticText1", 381, 51, 116, 20), Label("Segment Settings"));
    Add<ui::RadioButton>(OnSettings("RadioButton1", 390, 76, 107, 20), Box("Split clip into", true));
    auto numberField = [](const char* text) {
        return [text](SelectAllNumbers& f) {
            f.SetText(text);
            f.SetTextSize(12);
        };
    };
    Add<SelectAllNumbers>(OnSettings("segmentTime", 502, 75, 41, 22), numberField("1"));
    Add<ui::StaticText>(OnSettings("StaticText2", 667, 76, 69, 20), Label("segments"));
    Add<ui::PopupMenu>(OnSettings("unitPop", 568, 75, 93, 22), Rows({"frame", "second", "minute", "hour"}, 1));
    Add<ui::RadioButton>(OnSettings("RadioButton2", 390, 109, 107, 20), Box("Split clip into"));
    Add<SelectAllNumbers>(OnSettings("segmentNumber", 502, 108, 41, 22), numberField("5"));
    Add<ui::StaticText>(OnSettings("StaticText3", 568, 109, 103, 20), Label("equal segments"));
    Add<ui::StaticText>(OnSettings("StaticText4", 381, 209, 100, 20), Label("Split Settings"));
    Add<ui::Separator>(OnSettings("Separator2", 473, 219, 278, 4));
    Add<ui::StaticText>(OnSettings("StaticText5", 381, 336, 83, 20), Label("Save Settings"));
    Add<ui::Separator>(OnSettings("Separator3", 474, 346, 277, 4));
    Add<ui::StaticText>(OnSettings("StaticText6", 390, 396, 74, 20), Label("Root name:"));
    Add<ui::EditField>(OnSettings("RootName", 473, 395, 263, 22), [](ui::EditField& f) { f.SetTextSize(12); });
    Add<ui::StaticText>(OnSettings("StaticText7", 390, 428, 153, 20), Label("Separate numbers with:"));
    Add<ui::PopupMenu>(OnSettings("separatorPop", 551, 427, 110, 20),
                       Rows({"Nothing", "Space", "Underscore", "Dash"}, 0));
    Add<ui::StaticText>(OnSettings("rootPrev", 390, 462, 361, 20), [](ui::StaticText& t) {
        t.SetText("Preview:");
        t.SetMultiline(true);
    });
    Add<ui::RadioButton>(OnSettings("RadioButton3", 390, 142, 235, 20), Box("Split clip according to clip list"));
    Add<ui::PushButton>(OnClipList("SetStartButton", 571, 54, 46, 20), Button("Set"));
    Add<ui::PushButton>(OnClipList("SetEndButton", 571, 86, 46, 20), Button("Set"));
    Add<ui::StaticText>(OnClipList("StaticText8", 385, 54, 78, 20), Label("Start point:", ui::TextAlign::Right));
    Add<ui::StaticText>(OnClipList("StaticText9", 385, 86, 78, 20), Label("End point:", ui::TextAlign::Right));
    Add<ui::PushButton>(OnClipList("SetClipButton", 629, 86, 80, 20), Button("Set Clip"));
    Add<ui::StaticText>(OnClipList("startText", 475, 54, 84, 20), Label("00:00:00:00"));
    Add<ui::StaticText>(OnClipList("endText", 475, 86, 84, 20), Label("00:00:00:00"));
    Add<ui::PushButton>(OnClipList("PushButton5", 629, 54, 80, 20), Button("Swap"));
    Add<ClipListBox>(OnClipList("clips", 384, 118, 384, 362).StretchHeight(), [](ClipListBox& l) {
        l.SetColumnCount(3);
        l.SetHasHeading(true);
        l.SetHeading(0, "Start");
        l.SetHeading(1, "End");
        l.SetHeading(2, "Length");
        l.SetMultipleSelection(true);
    });
    Add<ui::PushButton>(OnClipList("RemoveClip", 688, 492, 80, 20).FollowBottom().Disabled(), Button("Remove"));
    Add<ui::PushButton>(OnClipList("SaveClipList", 385, 492, 121, 20).FollowBottom().Disabled(),
                        Button("Save Clip List..."));
    Add<FormatPopup>(OnSettings("FormatPop", 447, 364, 193, 20), [](FormatPopup& p) {
        p.AddRow("QuickTime Movie");
        p.SetListIndex(0);
    });
    Add<ui::StaticText>(OnSettings("StaticText10", 390, 364, 52, 20), Label("Format:"));
    Add<ui::PushButton>(OnSettings("ExportSettings", 652, 364, 84, 20).Disabled(), Button("Settings..."));
    Add<ui::CheckBox>(OnSettings("splitStartPoint", 390, 237, 135, 20), Box("Start splitting at:"));
    Add<ui::StaticText>(OnSettings("startSplitText", 525, 237, 84, 20), Label("00:00:00:00"));
    Add<ui::PushButton>(OnSettings("setSplitStart", 615, 235, 46, 20), Button("Set"));
    Add<ui::CheckBox>(OnSettings("splitEndPoint", 390, 267, 132, 20), Box("Stop splitting at:"));
    Add<ui::StaticText>(OnSettings("endSplitText", 525, 267, 84, 20), Label("00:00:00:00"));
    Add<ui::PushButton>(OnSettings("setSplitEnd", 615, 266, 46, 20), Button("Set"));
    Add<ui::StaticText>(OnSettings("StaticText11", 534, 297, 100, 20), [](ui::StaticText& t) {
        t.SetText("What is this?");
        t.SetTextColor(ui::Color::FromHex(0x0000FF));
        t.SetUnderline(true);
    });
    Add<ui::CheckBox>(OnSettings("splitAtKey", 390, 297, 135, 20), Box("Split at keyframes"));
    Add<ui::StaticText>(OnSettings("segmentLength", 411, 174, 340, 20), Label("Length: 00:00:00.00"));
    Add<ui::Separator>(OnSettings("Separator1", 502, 61, 249, 4));
    Add<ui::CheckBox>(OnSettings("openInFuser", 390, 494, 235, 20), Box("Open saved clips in Fuse window"));
    Add<ui::UpDownArrows>(OnSettings("segmentUpDown", 549, 108, 13, 23));
    Add<ui::UpDownArrows>(OnSettings("timeUpDown", 549, 75, 13, 23));

    // The bottom row and the movie's properties.
    Add<ui::PushButton>(ui::Design("splitButton", 690, 541, 90, 20).FollowBottom(), [](ui::PushButton& b) {
        b.SetCaption("Split");
        b.SetDefault(true);
        b.SetTextSize(12);
    });
    Add<ui::GroupBox>(ui::Design("GroupBox2", 20, 381, 340, 148),
                      [](ui::GroupBox& b) { b.SetCaption("Movie Properties"); });
    Add<ui::StaticText>(ui::Design("movieName", 30, 405, 320, 34).In("GroupBox2"), [](ui::StaticText& t) {
        t.SetText("Name:");
        t.SetMultiline(true);
    });
    Add<ui::StaticText>(ui::Design("movieLength", 30, 473, 240, 20).In("GroupBox2"), Label("Length:"));
    Add<ui::StaticText>(ui::Design("movieSize", 30, 503, 240, 20).In("GroupBox2"), Label("Size:"));
    Add<ui::StaticText>(ui::Design("movieDimensions", 30, 443, 240, 20).In("GroupBox2"), Label("Dimensions: "));
    Add<ui::PushButton>(ui::Design("browseButton", 260, 349, 100, 20), Button("Browse...", 12));

    qExporter.SetProgress(2);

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
        auto& player = Find<SmartPlayer>("previewMovie");
        if (player.isPlaying)
            player.Stop();
        else
            player.Play();
        return true;
    }
    if (IsKey(key, 'I')) {
        Find<ui::PushButton>("SetStartButton").Push();
        return true;
    }
    if (IsKey(key, 'O')) {
        Find<ui::PushButton>("SetEndButton").Push();
        Find<ui::PushButton>("SetClipButton").Push();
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
    Find<ui::GroupBox>("GroupBox3").AcceptFileDrop(FileTypes::SpecialAny().Name);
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
    auto& player = Find<SmartPlayer>("previewMovie");
    if (player.isPlaying)
        player.Stop();

    // A file that is no movie leaves the movie that was open, with
    // everything the window shows of it.
    auto movie = media::OpenEditableMovie(f.AbsolutePath());
    if (!movie) {
        ui::MsgBox(kCannotOpen);
        return;
    }
    curMovie = std::move(movie);

    Find<ui::StaticText>("dropText").SetVisible(false);
    fps = Globals::calcFPS(*curMovie);
    sizePlayerControls(curMovie->MovieWidth(), curMovie->MovieHeight());

    const double duration = curMovie->Duration();
    startSplitAt = 0;
    endSplitAt = duration;
    Find<ui::StaticText>("startSplitText").SetText(TimeCode(startSplitAt));
    Find<ui::StaticText>("endSplitText").SetText(TimeCode(endSplitAt));

    auto& line = Find<TimelineCanvas>("timeline");
    line.SetDuration(duration);
    line.SetStart(startSplitAt);
    line.SetEnd(endSplitAt);
    line.SetPosition(0, false);

    player.SetMovie(curMovie);

    Find<ui::StaticText>("movieName").SetText("Name: " + f.Name());
    Find<ui::StaticText>("movieDimensions")
        .SetText("Dimensions: " + ui::Str(curMovie->MovieWidth()) + " x " + ui::Str(curMovie->MovieHeight()));
    Find<ui::StaticText>("movieLength").SetText("Length: " + TimeCode(duration));
    Find<ui::StaticText>("movieSize").SetText("Size: " + Globals::calcSize(f.Length()));

    Find<ui::EditField>("RootName").SetText(RootNameOf(f.Name()));
    if (!Find<ui::RadioButton>("RadioButton1").Value() && !Find<ui::RadioButton>("RadioButton2").Value())
        Find<ui::StaticText>("segmentLength").SetText("Length: Various (0 clips)");
    Find<ClipListBox>("clips").Reset();
    Find<ui::PushButton>("ExportSettings").SetEnabled(true);
    // Choosing the row again opens the exporter for it now that a movie is
    // there (the popup's Change).
    auto& format = Find<FormatPopup>("FormatPop");
    format.SetListIndex(format.ListIndex());
    updateLengthPreview();
}

double splitClip::calcDuration()
{
    const double s = Find<ui::CheckBox>("splitStartPoint").Value() ? startSplitAt : 0;
    const double e = Find<ui::CheckBox>("splitEndPoint").Value() ? endSplitAt : curMovie->Duration();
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

    auto& splitButton = Find<ui::PushButton>("splitButton");
    auto& lengthLine = Find<ui::StaticText>("segmentLength");
    auto& line = Find<TimelineCanvas>("timeline");
    const bool byLength = Find<ui::RadioButton>("RadioButton1").Value();
    const bool bySegments = Find<ui::RadioButton>("RadioButton2").Value();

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
        const int n = ui::ToInt32(ui::Val(Find<SelectAllNumbers>("segmentTime").Text()));
        if (n < 1) {
            splitButton.SetEnabled(false);
        } else {
            const int row = Find<ui::PopupMenu>("unitPop").ListIndex();
            const auto unit = row >= 1 && row <= 3 ? LengthUnit(row) : LengthUnit::Frame;
            double length = n * SecondsPerUnit(unit, fps);
            if (curMovie) {
                const double span = calcDuration();
                if (span < length)
                    length = span;
                const Preview p = preview();
                splitButton.SetEnabled(p.outline.files > 0);
                if (p.outline.error.empty())
                    lengthLine.SetText("Length: " + TimeCode(length) + " (" + ui::Str(p.outline.files) + " segments)");
                else
                    lengthLine.SetText(NothingLine(p.outline.error));
                line.SetSplitsAt(p.cuts);
            } else {
                splitButton.SetEnabled(true);
                lengthLine.SetText("Length: " + TimeCode(length));
            }
        }
    } else if (bySegments) {
        const int n = ui::ToInt32(ui::Val(Find<SelectAllNumbers>("segmentNumber").Text()));
        if (n < 1) {
            splitButton.SetEnabled(false);
        } else if (curMovie) {
            const Preview p = preview();
            const std::int32_t files = p.outline.files;
            splitButton.SetEnabled(files > 0);
            if (!p.outline.error.empty())
                lengthLine.SetText(NothingLine(p.outline.error));
            else if (files == n)
                lengthLine.SetText("Length: " + TimeCode(calcDuration() / n));
            else
                // Fewer files than asked for (no more than the frames, key
                // frames that leave segments empty): the count says so.
                lengthLine.SetText("Length: " + TimeCode(p.covered / files) + " (" + ui::Str(files) + " segments)");
            line.SetSplitsAt(p.cuts);
        }
    } else if (Find<ui::RadioButton>("RadioButton3").Value()) {
        auto& list = Find<ClipListBox>("clips");
        lengthLine.SetText("Length: Various (" + ui::Str(list.GetSegmentCount() + 1) + " clips)");
        line.SetSplitsByClipList(list);
    }

    const bool points = byLength || bySegments;
    for (const char* name : {"splitStartPoint", "splitEndPoint", "startSplitText", "endSplitText", "setSplitStart",
                             "setSplitEnd"})
        Find(name)->SetEnabled(points);
}

void splitClip::sizePlayerControls(std::int32_t width, std::int32_t height)
{
    const PlayerFit fit = FitPlayer(width, height);
    auto& player = Find<SmartPlayer>("previewMovie");
    player.SetBounds(fit.left, player.Top(), fit.width, fit.height + 16);

    auto& line = Find<TimelineCanvas>("timeline");
    line.SetTop(player.Top() + fit.height + 7);

    const int row = line.Top() + line.Height() + 12;
    for (const char* name : {"revToFront", "revButton", "stopButton", "playButton", "fwdButton", "fwdToEnd"})
        Find(name)->SetTop(row);
    Find("posText")->SetTop(row + 1);

    auto& box = Find<ui::GroupBox>("GroupBox3");
    const auto& first = Find<ui::BevelButton>("revToFront");
    box.SetHeight(first.Top() + first.Height() + 10 - box.Top());
    auto& browse = Find<ui::PushButton>("browseButton");
    browse.SetTop(box.Top() + box.Height() + 12);

    // The properties box takes its labels along.
    auto& properties = Find<ui::GroupBox>("GroupBox2");
    const int shift = browse.Top() + browse.Height() + 12 - properties.Top();
    properties.SetTop(properties.Top() + shift);
    for (const char* name : {"movieName", "movieLength", "movieSize", "movieDimensions"})
        Find(name)->SetTop(Find(name)->Top() + shift);
}

// ---- playing and the position ----

void splitClip::stopButton_Action()
{
    Find<SmartPlayer>("previewMovie").Stop();
}

void splitClip::playButton_Action()
{
    Find<SmartPlayer>("previewMovie").Play();
}

void splitClip::revToFront_Action()
{
    Find<TimelineCanvas>("timeline").SetPosition(0, false);
}

void splitClip::revButton_Action()
{
    Find<TimelineCanvas>("timeline").SetPosition(Find<SmartPlayer>("previewMovie").Position() - 1 / fps, false);
}

void splitClip::fwdButton_Action()
{
    Find<TimelineCanvas>("timeline").SetPosition(Find<SmartPlayer>("previewMovie").Position() + 1 / fps, false);
}

void splitClip::fwdToEnd_Action()
{
    Find<TimelineCanvas>("timeline").SetPosition(Find<SmartPlayer>("previewMovie").Duration(), false);
}

void splitClip::previewMovie_PositionUpdate(double position)
{
    Find<TimelineCanvas>("timeline").SetPosition(position, true);
}

void splitClip::timeline_PositionChanged(double position, bool fromPlayer)
{
    // The player is never moved by its own reports; a click or drag while
    // it plays moves it without stopping it.
    if (!fromPlayer) {
        auto& player = Find<SmartPlayer>("previewMovie");
        if (Find<TimelineCanvas>("timeline").IsScrubbing())
            player.Scrub(position);
        else
            player.SetPosition(position);
        player.Refresh(true);
    }
    auto& pos = Find<ui::StaticText>("posText");
    pos.SetText(TimeCode(position));
    pos.Refresh(true);
}

// ---- marking clips ----

void splitClip::SetStartButton_Action()
{
    // While the movie plays: the frame on the screen, not the clock ahead of it.
    startPos = Find<SmartPlayer>("previewMovie").ShownTime();
    Find<ui::StaticText>("startText").SetText(TimeCode(startPos));
}

void splitClip::SetEndButton_Action()
{
    endPos = Find<SmartPlayer>("previewMovie").ShownTime();
    Find<ui::StaticText>("endText").SetText(TimeCode(endPos));
}

void splitClip::PushButton5_Action()
{
    std::swap(startPos, endPos);
    Find<ui::StaticText>("startText").SetText(TimeCode(startPos));
    Find<ui::StaticText>("endText").SetText(TimeCode(endPos));
}

void splitClip::SetClipButton_Action()
{
    Find<ClipListBox>("clips").AddSegment(startPos, endPos);
    Find<ui::RadioButton>("RadioButton3").SetValue(true);
}

void splitClip::clips_Open()
{
    auto& list = Find<ClipListBox>("clips");
    list.SetHeading(0, "Start");
    list.SetHeading(1, "End");
    list.SetHeading(2, "Length");
}

void splitClip::clips_Change()
{
    Find<ui::PushButton>("RemoveClip").SetEnabled(Find<ClipListBox>("clips").ListIndex() != -1);
}

void splitClip::RemoveClip_Action()
{
    Find<ClipListBox>("clips").RemoveSelected();
}

void splitClip::clips_ClipListUpdated(int lastIndex)
{
    if (Find<ui::RadioButton>("RadioButton3").Value()) {
        Find<ui::PushButton>("splitButton").SetEnabled(lastIndex >= 0);
        Find<ui::StaticText>("segmentLength").SetText("Length: Various (" + ui::Str(lastIndex + 1) + " clips)");
    }
    auto& remove = Find<ui::PushButton>("RemoveClip");
    auto& save = Find<ui::PushButton>("SaveClipList");
    if (lastIndex >= 0) {
        if (Find<ClipListBox>("clips").ListIndex() != -1)
            remove.SetEnabled(true);
        save.SetEnabled(true);
    } else {
        remove.SetEnabled(false);
        save.SetEnabled(false);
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
    const auto& list = Find<ClipListBox>("clips");
    const std::string tab = ui::Chr(9);
    bool written = true;
    bool goOn = true;
    int i = 0;
    for (; i <= list.GetSegmentCount() && written && goOn; ++i) {
        const Segment& clip = list.GetSegment(i);
        written = stream->WriteLine(TimeCode(clip.getStart()) + tab + TimeCode(clip.getEnd()) + tab +
                                    TimeCode(clip.getDuration()));
        goOn = ui::YieldToEventLoop(*this);
    }
    if (!stream->Close())
        written = false;
    stream.reset();
    // The window closed or the program quit before the whole list was
    // written: half a list is no list, and there is nobody left to tell.
    if (!goOn && i <= list.GetSegmentCount()) {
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
    Find<ui::PushButton>("splitButton").SetEnabled(Find<ClipListBox>("clips").GetSegmentCount() >= 0);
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
    if (!curMovie) {
        ui::MsgBox("Error: You have not selected a movie to split");
        return;
    }
    if (Find<ui::RadioButton>("RadioButton3").Value() && Find<ClipListBox>("clips").GetSegmentCount() == -1) {
        ui::MsgBox("You have not specified any clips in your clip list.");
        return;
    }
    qExporter.sep = SeparatorText(Find<ui::PopupMenu>("separatorPop").ListIndex());
    const int formatRow = Find<FormatPopup>("FormatPop").ListIndex();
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

    const std::string result = splitMovie(*folder, plan);
    // The window closed or the program quit during the run: nothing more.
    if (result.empty())
        return;
    if (result != "SUCCESS") {
        ui::MsgBox(result);
        return;
    }
    if (Find<ui::CheckBox>("openInFuser").Value()) {
        if (WindowFactories::fuseSplitFiles)
            WindowFactories::fuseSplitFiles(SavedExports);
    } else if (Preferences::LoadBool("showInFinder")) {
        folder->Launch();
    }
}

SplitSettings splitClip::splitSettings()
{
    SplitSettings s;
    if (Find<ui::RadioButton>("RadioButton1").Value())
        s.mode = SplitMode::SegmentLength;
    else if (Find<ui::RadioButton>("RadioButton2").Value())
        s.mode = SplitMode::EqualSegments;
    else
        s.mode = SplitMode::ClipList;
    s.duration = curMovie->Duration();
    s.fps = fps;
    s.startPoint = Find<ui::CheckBox>("splitStartPoint").Value() ? startSplitAt : 0;
    s.stopPoint = Find<ui::CheckBox>("splitEndPoint").Value() ? endSplitAt : s.duration;
    s.lengthValue = ui::Val(Find<SelectAllNumbers>("segmentTime").Text());
    const int unitRow = Find<ui::PopupMenu>("unitPop").ListIndex();
    s.unit = unitRow >= 1 && unitRow <= 3 ? LengthUnit(unitRow) : LengthUnit::Frame;
    s.segmentCount = ui::Val(Find<SelectAllNumbers>("segmentNumber").Text());
    const auto& list = Find<ClipListBox>("clips");
    for (int i = 0; i <= list.GetSegmentCount(); ++i) {
        const Segment& clip = list.GetSegment(i);
        s.clips.push_back({clip.getStart(), clip.getEnd()});
    }
    s.atKeyFrames = Find<ui::CheckBox>("splitAtKey").Value();
    if (s.atKeyFrames)
        s.nextKeyFrame = KeyFramesOf(curMovie);
    s.rootName = Find<ui::EditField>("RootName").Text();
    s.separator = qExporter.sep;
    s.extension = qExporter.ext;
    return s;
}

SplitPlan splitClip::planSplit()
{
    return PlanSplit(splitSettings());
}

std::string splitClip::splitMovie(const ui::FolderItem& folder, const SplitPlan& plan)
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
        return UnknownSplitErrorText();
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
    auto& field = Find<SelectAllNumbers>("segmentTime");
    field.SetText(field.Text());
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
    StepField(Find<SelectAllNumbers>("segmentTime"), 1, 1);
}

void splitClip::timeUpDown_Down()
{
    StepField(Find<SelectAllNumbers>("segmentTime"), -1, 1);
}

void splitClip::segmentUpDown_Up()
{
    StepField(Find<SelectAllNumbers>("segmentNumber"), 1, 2);
}

void splitClip::segmentUpDown_Down()
{
    StepField(Find<SelectAllNumbers>("segmentNumber"), -1, 2);
}

void splitClip::setSplitStart_Action()
{
    // No comparison with the stop point: a start after it makes the split
    // take the whole movie (calcDuration). Like the clip marks, the point is
    // the start of the frame on the screen, which the read-out shows.
    startSplitAt = Find<SmartPlayer>("previewMovie").ShownTime();
    Find<ui::StaticText>("startSplitText").SetText(TimeCode(startSplitAt));
    Find<ui::CheckBox>("splitStartPoint").SetValue(true);
}

void splitClip::setSplitEnd_Action()
{
    // The split stops where the frame on the screen starts.
    endSplitAt = Find<SmartPlayer>("previewMovie").ShownTime();
    // Checked whether or not the start point is in use.
    if (endSplitAt < startSplitAt) {
        ui::Beep();
        endSplitAt = startSplitAt;
    }
    Find<ui::StaticText>("endSplitText").SetText(TimeCode(endSplitAt));
    Find<ui::CheckBox>("splitEndPoint").SetValue(true);
}

void splitClip::splitStartPoint_Action()
{
    Find<TimelineCanvas>("timeline").SetStart(Find<ui::CheckBox>("splitStartPoint").Value() ? startSplitAt : 0);
    updateLengthPreview();
}

void splitClip::splitEndPoint_Action()
{
    auto& line = Find<TimelineCanvas>("timeline");
    if (Find<ui::CheckBox>("splitEndPoint").Value())
        line.SetEnd(endSplitAt);
    else if (curMovie)
        line.SetEnd(curMovie->Duration());
    updateLengthPreview();
}

bool splitClip::StaticText11_MouseDown(int, int)
{
    ui::MsgBox(kWhatIsThis);
    return false;
}

void splitClip::StaticText11_MouseEnter()
{
    Find<ui::StaticText>("StaticText11").SetMouseCursor(ui::Cursors::FingerPointer);
}

void splitClip::StaticText11_MouseExit()
{
    Find<ui::StaticText>("StaticText11").SetMouseCursor(ui::Cursors::StandardPointer);
}

void splitClip::separatorPop_Change()
{
    auto& root = Find<ui::EditField>("RootName");
    root.SetText(root.Text());
}

void splitClip::RootName_TextChange()
{
    qExporter.sep = SeparatorText(Find<ui::PopupMenu>("separatorPop").ListIndex());
    // Until the format popup has opened it shows its design row, which the
    // table may not hold; a row that is no format gives no extension.
    const int row = Find<FormatPopup>("FormatPop").ListIndex();
    const auto& formats = Globals::ExporterTypes;
    const std::string extension =
        row >= 0 && std::size_t(row) < formats.size() ? formats[std::size_t(row)].Extension : std::string();
    Find<ui::StaticText>("rootPrev")
        .SetText("Preview: " + Find<ui::EditField>("RootName").Text() + qExporter.sep + "001." + extension);
}

void splitClip::FormatPop_Change()
{
    const int row = Find<FormatPopup>("FormatPop").ListIndex();
    const auto& formats = Globals::ExporterTypes;
    if (curMovie && row >= 0 && std::size_t(row) < formats.size()) {
        const ExportFormat& format = formats[std::size_t(row)];
        if (!qExporter.OpenExporter(format.FileType, format.Creator))
            ui::MsgBox(kCannotOpenExporter);
        // These two formats take no settings of their own.
        Find<ui::PushButton>("ExportSettings").SetEnabled(format.Title != "iPhone" && format.Title != "iPod");
    }
    // The preview line shows the format's extension.
    auto& root = Find<ui::EditField>("RootName");
    root.SetText(root.Text());
}

void splitClip::ExportSettings_Action()
{
    if (curMovie)
        qExporter.SetupDialog(*curMovie);
    else
        ui::MsgBox(kNoMovieForSettings);
}
