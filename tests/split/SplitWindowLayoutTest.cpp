// The split window as built: its controls in creation order with their
// design values, its size rule, one window at a time, and its place.
#include "split/SplitFixture.h"

#include "core/App.h"
#include "core/FormatPopup.h"
#include "core/MenuBar1.h"
#include "core/WindowFactories.h"
#include "platform/ui/CheckBox.h"
#include "platform/ui/Listbox.h"
#include "platform/ui/PushButton.h"
#include "platform/ui/StaticText.h"
#include "platform/ui/TabPanel.h"
#include "platform/media/player/MoviePlayerView.h"
#include "split/SmartPlayer.h"
#include "split/SplitWindows.h"
#include "support/PlayerTestSupport.h"

#include <optional>

using namespace splittest;

namespace {

// Adds nothing to SplitTest, so these tests get their own suite name while using the fixture's
// Open, Load, Movie and Line helpers.
class SplitWindowLayoutTest : public SplitTest {};

// Every control in creation order.
const std::vector<windowtest::ControlPlace> kPlaces = {
    {"GroupBox3", "GroupBox", 20, 14, 340, 323, "", ""},
    {"posText", "StaticText", 265, 304, 85, 20, "GroupBox3", "00:00:00:00"},
    {"stopButton", "BevelButton", 79, 303, 38, 22, "GroupBox3", "Stop"},
    {"playButton", "BevelButton", 116, 303, 38, 22, "GroupBox3", "Play"},
    {"previewMovie", "SmartPlayer", 30, 24, 320, 240, "GroupBox3", ""},
    {"dropText", "StaticText", 100, 117, 180, 45, "previewMovie", "Drag and drop a movie here that you want to split"},
    {"timeline", "TimelineCanvas", 24, 271, 332, 20, "GroupBox3", ""},
    {"revButton", "BevelButton", 59, 303, 21, 22, "GroupBox3", "<"},
    {"revToFront", "BevelButton", 30, 303, 30, 22, "GroupBox3", "|<"},
    {"fwdToEnd", "BevelButton", 173, 303, 30, 22, "GroupBox3", ">|"},
    {"fwdButton", "BevelButton", 153, 303, 21, 22, "GroupBox3", ">"},
    {"TabPanel1", "TabPanel", 372, 14, 408, 515, "", ""},
    {"StaticText1", "StaticText", 381, 51, 116, 20, "TabPanel1", "Segment Settings"},
    {"RadioButton1", "RadioButton", 390, 76, 107, 20, "TabPanel1", "Split clip into"},
    {"segmentTime", "SelectAllNumbers", 502, 75, 41, 22, "TabPanel1", "1"},
    {"StaticText2", "StaticText", 667, 76, 69, 20, "TabPanel1", "segments"},
    {"unitPop", "PopupMenu", 568, 75, 93, 22, "TabPanel1", "second"},
    {"RadioButton2", "RadioButton", 390, 109, 107, 20, "TabPanel1", "Split clip into"},
    {"segmentNumber", "SelectAllNumbers", 502, 108, 41, 22, "TabPanel1", "5"},
    {"StaticText3", "StaticText", 568, 109, 103, 20, "TabPanel1", "equal segments"},
    {"StaticText4", "StaticText", 381, 209, 100, 20, "TabPanel1", "Split Settings"},
    {"Separator2", "Separator", 473, 219, 278, 4, "TabPanel1", ""},
    {"StaticText5", "StaticText", 381, 336, 83, 20, "TabPanel1", "Save Settings"},
    {"Separator3", "Separator", 474, 346, 277, 4, "TabPanel1", ""},
    {"StaticText6", "StaticText", 390, 396, 74, 20, "TabPanel1", "Root name:"},
    {"RootName", "EditField", 473, 395, 263, 22, "TabPanel1", ""},
    {"StaticText7", "StaticText", 390, 428, 153, 20, "TabPanel1", "Separate numbers with:"},
    {"separatorPop", "PopupMenu", 551, 427, 110, 20, "TabPanel1", "Nothing"},
    {"rootPrev", "StaticText", 390, 462, 361, 20, "TabPanel1", "Preview:"},
    {"RadioButton3", "RadioButton", 390, 142, 235, 20, "TabPanel1", "Split clip according to clip list"},
    {"SetStartButton", "PushButton", 571, 54, 46, 20, "TabPanel1", "Set"},
    {"SetEndButton", "PushButton", 571, 86, 46, 20, "TabPanel1", "Set"},
    {"StaticText8", "StaticText", 385, 54, 78, 20, "TabPanel1", "Start point:"},
    {"StaticText9", "StaticText", 385, 86, 78, 20, "TabPanel1", "End point:"},
    {"SetClipButton", "PushButton", 629, 86, 80, 20, "TabPanel1", "Set Clip"},
    {"startText", "StaticText", 475, 54, 84, 20, "TabPanel1", "00:00:00:00"},
    {"endText", "StaticText", 475, 86, 84, 20, "TabPanel1", "00:00:00:00"},
    {"PushButton5", "PushButton", 629, 54, 80, 20, "TabPanel1", "Swap"},
    {"clips", "ClipListBox", 384, 118, 384, 362, "TabPanel1", ""},
    {"RemoveClip", "PushButton", 688, 492, 80, 20, "TabPanel1", "Remove"},
    {"SaveClipList", "PushButton", 385, 492, 121, 20, "TabPanel1", "Save Clip List..."},
    {"FormatPop", "FormatPopup", 447, 364, 193, 20, "TabPanel1", "QuickTime Movie"},
    {"StaticText10", "StaticText", 390, 364, 52, 20, "TabPanel1", "Format:"},
    {"ExportSettings", "PushButton", 652, 364, 84, 20, "TabPanel1", "Settings..."},
    {"splitStartPoint", "CheckBox", 390, 237, 135, 20, "TabPanel1", "Start splitting at:"},
    {"startSplitText", "StaticText", 525, 237, 84, 20, "TabPanel1", "00:00:00:00"},
    {"setSplitStart", "PushButton", 615, 235, 46, 20, "TabPanel1", "Set"},
    {"splitEndPoint", "CheckBox", 390, 267, 132, 20, "TabPanel1", "Stop splitting at:"},
    {"endSplitText", "StaticText", 525, 267, 84, 20, "TabPanel1", "00:00:00:00"},
    {"setSplitEnd", "PushButton", 615, 266, 46, 20, "TabPanel1", "Set"},
    {"StaticText11", "StaticText", 534, 297, 100, 20, "TabPanel1", "What is this?"},
    {"splitAtKey", "CheckBox", 390, 297, 135, 20, "TabPanel1", "Split at keyframes"},
    {"segmentLength", "StaticText", 411, 174, 340, 20, "TabPanel1", "Length: 00:00:00.00"},
    {"Separator1", "Separator", 502, 61, 249, 4, "TabPanel1", ""},
    {"openInFuser", "CheckBox", 390, 494, 235, 20, "TabPanel1", "Open saved clips in Fuse window"},
    {"segmentUpDown", "UpDownArrows", 549, 108, 13, 23, "TabPanel1", ""},
    {"timeUpDown", "UpDownArrows", 549, 75, 13, 23, "TabPanel1", ""},
    {"splitButton", "PushButton", 690, 541, 90, 20, "", "Split"},
    {"GroupBox2", "GroupBox", 20, 381, 340, 148, "", "Movie Properties"},
    {"movieName", "StaticText", 30, 405, 320, 34, "GroupBox2", "Name:"},
    {"movieLength", "StaticText", 30, 473, 240, 20, "GroupBox2", "Length:"},
    {"movieSize", "StaticText", 30, 503, 240, 20, "GroupBox2", "Size:"},
    {"movieDimensions", "StaticText", 30, 443, 240, 20, "GroupBox2", "Dimensions: "},
    {"browseButton", "PushButton", 260, 349, 100, 20, "", "Browse..."},
};

// Names of the TabPanel1 children that sit on page 1, "Clip List". Every other child of TabPanel1
// is expected on page 0, "Settings".
const char* const kClipListPage[] = {"SetStartButton", "SetEndButton", "StaticText8", "StaticText9",
                                     "SetClipButton", "startText", "endText", "PushButton5",
                                     "clips", "RemoveClip", "SaveClipList"};

// Linear search with exact, case-sensitive matching. Any name not in kClipListPage, including an
// empty one, gives false.
bool OnClipListPage(const std::string& name)
{
    for (const char* n : kClipListPage)
        if (name == n)
            return true;
    return false;
}

// The window is built with make_shared rather than the fixture's Open, so each value checked here
// is what the constructor alone leaves.
TEST_F(SplitWindowLayoutTest, ConstructedWindowHoldsItsDesignValues)
{
    // Constructed only: no Open handler has run.
    auto w = std::make_shared<splitClip>();
    EXPECT_EQ(w->Title(), "Split");
    EXPECT_EQ(w->Width(), 800);
    EXPECT_EQ(w->Height(), 587);
    EXPECT_TRUE(w->Resizable());

    // Compares each control's name, class, bounds, parent and caption with kPlaces, in creation
    // order.
    windowtest::ExpectControlPlaces(*w, kPlaces);
    for (const ui::Control* c : w->Controls()) {
        SCOPED_TRACE(c->Name());
        // Only direct children of TabPanel1 have their page checked. Controls under GroupBox3,
        // GroupBox2, previewMovie or the window itself are skipped.
        if (c->Parent() && c->Parent()->Name() == "TabPanel1") {
            EXPECT_EQ(c->Page(), OnClipListPage(c->Name()) ? 1 : 0);
        }
        // Exactly three controls start disabled. Every other control must be enabled, Split
        // included.
        const bool disabled = c->Name() == "ExportSettings" || c->Name() == "SaveClipList" || c->Name() == "RemoveClip";
        EXPECT_EQ(c->Enabled(), !disabled);
    }

    // Value 0 is the first page, "Settings".
    EXPECT_EQ(w->Find<ui::TabPanel>("TabPanel1").Value(), 0);
    EXPECT_TRUE(w->Find<ui::RadioButton>("RadioButton1").Value());
    EXPECT_FALSE(w->Find<ui::RadioButton>("RadioButton2").Value());
    EXPECT_FALSE(w->Find<ui::RadioButton>("RadioButton3").Value());
    for (const char* box : {"splitStartPoint", "splitEndPoint", "splitAtKey", "openInFuser"})
        EXPECT_FALSE(w->Find<ui::CheckBox>(box).Value()) << box;
    // Only one format row exists before any Open handler runs.
    EXPECT_EQ(w->Find<FormatPopup>("FormatPop").ListCount(), 1);
    // Describe fills a ControlState, whose rows give the popups' items and the tab panel's page
    // captions.
    ui::ControlState units, separators, pages;
    w->Find("unitPop")->Describe(units);
    w->Find("separatorPop")->Describe(separators);
    w->Find("TabPanel1")->Describe(pages);
    // The row order fixes unitPop's indices: frame 0, second 1, minute 2, hour 3. SplitWindowTest
    // relies on these when it picks units by index.
    EXPECT_EQ(units.rows, (std::vector<std::string>{"frame", "second", "minute", "hour"}));
    EXPECT_EQ(separators.rows, (std::vector<std::string>{"Nothing", "Space", "Underscore", "Dash"}));
    EXPECT_EQ(pages.rows, (std::vector<std::string>{"Settings", "Clip List"}));
    auto& clips = w->Find<ui::Listbox>("clips");
    EXPECT_EQ(clips.ListCount(), 0);
    EXPECT_EQ(clips.Heading(0), "Start");
    EXPECT_EQ(clips.Heading(1), "End");
    EXPECT_EQ(clips.Heading(2), "Length");
    EXPECT_TRUE(w->Find<ui::StaticText>("dropText").Shown());
    EXPECT_TRUE(w->Find<ui::PushButton>("splitButton").Default());
    // Every split window uses the shared MenuBar1 instance.
    EXPECT_EQ(w->MenuBar(), MenuBar1::Instance().get());
}

// The design height is 587. The tab panel, the list and the bottom rows follow height changes one
// for one, and nothing else moves.
TEST_F(SplitWindowLayoutTest, HeightChangesMoveTheBottomRowAndStretchTheListAndTabs)
{
    auto w = Open();
    struct Case {
        int height;
        int tabs, clips, bottomButtons, split;
    };
    // At 687 (587 + 100), the tabs grow from 515 to 615, the list from 362 to 462, and the two
    // list buttons (492) and Split (541) move down by 100. At 456, the least height, everything
    // shifts by −131, e.g. 515 − 131 = 384. A request for 300 is held at 456.
    const Case cases[] = {
        {687, 615, 462, 592, 641},   // 100 taller
        {456, 384, 231, 361, 410},   // the smallest
        {300, 384, 231, 361, 410},   // cannot get smaller
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        w->SetHeight(c.height);
        EXPECT_EQ(w->Width(), 800);
        EXPECT_EQ(w->Find("TabPanel1")->Height(), c.tabs);
        EXPECT_EQ(w->Find("clips")->Height(), c.clips);
        EXPECT_EQ(w->Find("SaveClipList")->Top(), c.bottomButtons);
        EXPECT_EQ(w->Find("RemoveClip")->Top(), c.bottomButtons);
        EXPECT_EQ(w->Find("splitButton")->Top(), c.split);
        // The rest keep their places.
        EXPECT_EQ(w->Find("TabPanel1")->Top(), 14);
        // GroupBox2 and openInFuser keep their design tops at every height.
        EXPECT_EQ(w->Find("GroupBox2")->Top(), 381);
        EXPECT_EQ(w->Find("openInFuser")->Top(), 494);
        EXPECT_EQ(w->Find("clips")->Top(), 118);
    }
    // Width is fixed at 800 even when a wider size is asked for. The height of 600 is not checked
    // here.
    w->SetSize(900, 600);
    EXPECT_EQ(w->Width(), 800);
}

// The player is 16 pixels taller than the picture and the timeline lies
// over the lower part of that strip: the picture fills the top of the
// player, from below its border down to the picture's height.
TEST_F(SplitWindowLayoutTest, ThePictureFillsThePlayerAboveTheTimeline)
{
    const struct {
        int width, height;
    } sizes[] = {{320, 240}, {160, 120}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(size.width);
        testmovies::MovieSpec spec = testmovies::VideoOnly(1.0);
        spec.width = size.width;
        spec.height = size.height;
        spec.firstFrame = 255;  // light grey all over
        auto w = Open();
        Load(*w, Movie("light" + std::to_string(size.width) + ".mp4", spec));
        auto& player = w->Find<SmartPlayer>("previewMovie");
        // For the 320 x 240 case the player is 256 high: the picture plus a 16-pixel strip.
        ASSERT_EQ(player.Height(), size.height + 16);
        // Waits until a frame has been shown, so the grab holds the picture and not an empty
        // player.
        ASSERT_TRUE(waitFor([&] { return player.View()->shownFrame() != nullptr; }));
        const QImage shot = player.View()->grab().toImage();
        // Samples the middle column: x 160 for the wide case, 80 for the small one.
        const int x = size.width / 2;
        const auto grey = [&](int y) { return qGray(shot.pixel(x, y)); };
        // These rows lie inside the picture (2, 120 and 238 for a height of 240) and must be
        // light.
        for (int y : {2, size.height / 2, size.height - 2})
            EXPECT_GT(grey(y), 150) << "row " << y;
        // These rows lie in the strip below the picture (241, 248 and 254 for a height of 240) and
        // must be dark. Light there would mean the picture reached into the strip.
        for (int y : {size.height + 1, size.height + 8, size.height + 14})
            EXPECT_LT(grey(y), 30) << "row " << y;
        // The timeline starts below the picture.
        EXPECT_GE(Line(*w).Top(), player.Top() + size.height);
        // Closes each window before the next size opens its own.
        w->Close();
    }
}

// The File > Split Clip action shows at most one split window. Closing it records its place under
// "Split Position" and clears Globals::splitWin.
TEST_F(SplitWindowLayoutTest, FileSplitClipKeepsOneWindowAndClosingForgetsIt)
{
    // Installs the split window factories. The test clears them at its end.
    RegisterSplitWindows();
    // A stored "40,60" places the new window at left 40 and top 60.
    Preferences::SavePref("Split Position", "40,60");
    App app;
    app._FileSplitClip_Action();
    const auto first = Globals::splitWin;
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->IsOpen());
    EXPECT_EQ(first->Left(), 40);
    EXPECT_EQ(first->Top(), 60);
    // A second Split Clip action brings back the window already open instead of making another.
    app._FileSplitClip_Action();
    EXPECT_EQ(Globals::splitWin, first);

    first->SetLeft(120);
    first->SetTop(80);
    // The window's File > Close handler closes it and answers False.
    EXPECT_EQ(first->RunMenuHandler("FileClose"), std::optional<bool>(false));
    EXPECT_FALSE(first->IsOpen());
    EXPECT_EQ(Globals::splitWin, nullptr);
    // After the move to 120, 80, closing the window writes that place back as "120,80".
    EXPECT_EQ(Preferences::LoadPref("Split Position"), "120,80");

    // After a close the action builds a new window, which starts again from its design values,
    // e.g. startText at zero.
    app._FileSplitClip_Action();
    ASSERT_TRUE(Globals::splitWin);
    EXPECT_NE(Globals::splitWin, first);
    EXPECT_EQ(Globals::splitWin->Find<ui::StaticText>("startText").Text(), "00:00:00:00");

    // Resets the factories that RegisterSplitWindows set, so tests run after this one do not
    // inherit them.
    WindowFactories::newSplit = nullptr;
    WindowFactories::showSplit = nullptr;
}

// A launchWindow preference of "2" makes the app's Open event show the split window.
TEST_F(SplitWindowLayoutTest, LaunchWindowTwoOpensTheSplitWindow)
{
    RegisterSplitWindows();
    // Starts from fresh preferences, so only launchWindow is set, and the table is saved before
    // the App starts up.
    Preferences::NewPrefs();
    Preferences::SavePref("launchWindow", "2");
    Preferences::SaveTable();
    App app;
    app.Event_Open();
    ASSERT_TRUE(Globals::splitWin);
    EXPECT_TRUE(Globals::splitWin->IsOpen());
    WindowFactories::newSplit = nullptr;
    WindowFactories::showSplit = nullptr;
}

} // namespace
