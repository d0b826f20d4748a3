// The split window's Settings page: the settings kept in the preferences
// file, the arrows, the split points, the naming preview and the format.
#include "split/SplitFixture.h"

#include "core/FormatPopup.h"
#include "platform/media/codec/ExportComponent.h"
#include "platform/ui/CheckBox.h"
#include "platform/ui/EditField.h"
#include "platform/ui/PopupMenu.h"
#include "platform/ui/StaticText.h"
#include "platform/ui/UpDownArrows.h"
#include "split/ClipListBox.h"
#include "split/SmartPlayer.h"
#include "split/TimelineCanvas.h"

#include <QTest>

#include <fstream>
#include <map>
#include <sstream>

using namespace splittest;

namespace {

// A format row with no component behind it, used to reach the cases where no exporter can be
// opened.
constexpr const char* kMissingFormat = "Missing Format";
// The text each row of the separator popup puts between root and number.
const char* const kSeparators[] = {"", " ", "_", "-"};

// Reads the value of a box or radio button found by its name.
bool On(splitClip& w, const char* box) { return w.Find<ui::CheckBox>(box).Value(); }
// The selected row of a popup found by its name.
int Row(splitClip& w, const char* popup) { return w.Find<ui::PopupMenu>(popup).ListIndex(); }
void Push(splitClip& w, const char* button) { w.Find<ui::PushButton>(button).Push(); }

class SplitSettingsTest : public SplitTest {
protected:
    // The preferences file sits under the fixture's folder, so each test reads and writes its own
    // copy.
    std::string PrefsPath() const { return dir_.filePath("config/Corvantel Preferences").toStdString(); }

    std::string PrefsBytes() const
    {
        // Binary mode keeps the '\r' entry separators as they are.
        std::ifstream in(PrefsPath(), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // The file's entries; keys and values are whatever lies around the tab.
    std::map<std::string, std::string> PrefsEntries() const
    {
        std::map<std::string, std::string> entries;
        std::stringstream in(PrefsBytes());
        // Entries are separated by '\r'; a line such as "unitPop\t3" becomes key unitPop and value
        // 3.
        for (std::string line; std::getline(in, line, '\r');) {
            const auto tab = line.find('\t');
            // A line without a tab becomes a key with an empty value; a repeated key keeps its
            // last value.
            entries[line.substr(0, tab)] = tab == std::string::npos ? "" : line.substr(tab + 1);
        }
        return entries;
    }

    // The table a first start reads: the defaults only.
    void FirstStart()
    {
        // The file is removed first, so the query and the table that follows find none and start
        // from the defaults.
        QFile::remove(QString::fromStdString(PrefsPath()));
        Preferences::QueryPrefs();
        Preferences::MakeTable();
    }

    // Moves the player (through the timeline, as a user's click does).
    static void MoveTo(splitClip& w, double seconds) { Line(w).SetPosition(seconds, false); }
};

TEST_F(SplitSettingsTest, FirstStartComesUpEmptyInSegmentLengthMode)
{
    FirstStart();
    auto w = Open();
    EXPECT_EQ(Text(*w, "segmentTime"), "");
    EXPECT_EQ(Text(*w, "segmentNumber"), "");
    EXPECT_EQ(Text(*w, "unitPop"), "frame");
    EXPECT_EQ(Text(*w, "separatorPop"), "Nothing");
    EXPECT_TRUE(On(*w, "RadioButton1"));
    EXPECT_FALSE(On(*w, "RadioButton2"));
    EXPECT_FALSE(On(*w, "RadioButton3"));
    for (const char* box : {"splitStartPoint", "splitEndPoint", "splitAtKey", "openInFuser"})
        EXPECT_FALSE(On(*w, box)) << box;
    EXPECT_FALSE(Enabled(*w, "splitButton"));
    // Empty root, no separator and the default .mov extension.
    EXPECT_EQ(Text(*w, "rootPrev"), "Preview: 001.mov");

    // Up on the empty length gives 1 frame, and Split may run.
    w->Find<ui::UpDownArrows>("timeUpDown").PressUp();
    EXPECT_EQ(Text(*w, "segmentTime"), "1");
    EXPECT_TRUE(Enabled(*w, "splitButton"));
    // Without a movie one frame is measured at 29.97 fps.
    EXPECT_EQ(Text(*w, "segmentLength"), "Length: " + Globals::calcLength(1 / 29.97, 29.97));
}

TEST_F(SplitSettingsTest, ArrowsStepTheLengthDownToOneAndTheCountDownToTwo)
{
    auto w = Open();
    const struct {
        const char* arrows;
        const char* field;
        bool up;
        const char* before;
        const char* after;
    } cases[] = {
        {"timeUpDown", "segmentTime", true, "9", "10"},      {"timeUpDown", "segmentTime", true, "", "1"},
        {"timeUpDown", "segmentTime", false, "3", "2"},      {"timeUpDown", "segmentTime", false, "2", "1"},
        {"timeUpDown", "segmentTime", false, "1", "1"},      {"timeUpDown", "segmentTime", false, "0", "0"},
        {"timeUpDown", "segmentTime", false, "", ""},        {"segmentUpDown", "segmentNumber", true, "9", "10"},
        {"segmentUpDown", "segmentNumber", true, "", "1"},   {"segmentUpDown", "segmentNumber", false, "3", "2"},
        {"segmentUpDown", "segmentNumber", false, "2", "2"}, {"segmentUpDown", "segmentNumber", false, "1", "1"},
        // Beyond the 32-bit range the count stays put instead of wrapping.
        {"timeUpDown", "segmentTime", true, "99999999999", "2147483648"},
    };
    // Each case types the starting text, presses one arrow and checks the text: the length never
    // goes below 1 by pressing, the count not below 2 from above, and 1, 0 and an empty field are
    // left as they are.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.arrows) + (c.up ? " up from " : " down from ") + c.before);
        Type(*w, c.field, c.before);
        auto& arrows = w->Find<ui::UpDownArrows>(c.arrows);
        // From 99999999999 up the field shows 2147483648, one more than the largest signed 32-bit
        // value.
        c.up ? arrows.PressUp() : arrows.PressDown();
        EXPECT_EQ(Text(*w, c.field), c.after);
    }

    // The length line follows the arrows (one second).
    Type(*w, "segmentTime", "4");
    w->Find<ui::UpDownArrows>("timeUpDown").PressDown();
    EXPECT_EQ(Text(*w, "segmentLength"), "Length: 00:00:03:00");
}

TEST_F(SplitSettingsTest, SetButtonsTurnTheBoxesOnAndTheMarkersFollow)
{
    auto w = Open();
    Load(*w, Movie("a.mp4", testmovies::H264Aac(2.0)));
    // The loaded movie's own frame rate; the shown times are computed with it.
    const double fps = w->GetFPS();

    MoveTo(*w, 1.0);
    Push(*w, "setSplitStart");
    EXPECT_TRUE(On(*w, "splitStartPoint"));
    EXPECT_EQ(Text(*w, "startSplitText"), Globals::calcLength(1.0, fps));
    EXPECT_DOUBLE_EQ(Line(*w).Splits().front().secondStart, 1.0);
    // One second of segments from 1 s to the end: one segment.
    EXPECT_EQ(Text(*w, "segmentLength"), "Length: 00:00:01:00 (1 segments)");

    // A stop point before the start point beeps and becomes the start point.
    MoveTo(*w, 0.6);
    Push(*w, "setSplitEnd");
    // The stop point at 0.6 s falls before the 1.0 s start, so it beeps and takes the start
    // point's time instead.
    EXPECT_EQ(desktop.beeps, 1);
    EXPECT_TRUE(On(*w, "splitEndPoint"));
    EXPECT_EQ(Text(*w, "endSplitText"), Globals::calcLength(1.0, fps));
    EXPECT_DOUBLE_EQ(Line(*w).Splits()[1].secondStart, 1.0);
    EXPECT_TRUE(dialogs->MessageBoxes().empty());

    // Exactly at the start point: accepted without a sound.
    MoveTo(*w, 1.0);
    Push(*w, "setSplitEnd");
    // Equal to the start point: no second beep.
    EXPECT_EQ(desktop.beeps, 1);
    MoveTo(*w, 1.6);
    Push(*w, "setSplitEnd");
    EXPECT_EQ(desktop.beeps, 1);
    EXPECT_EQ(Text(*w, "endSplitText"), Globals::calcLength(1.6, fps));
    // From 1.0 s to 1.6 s is 0.6 s, shorter than one length, still one segment.
    EXPECT_EQ(Text(*w, "segmentLength"), "Length: " + Globals::calcLength(0.6, fps) + " (1 segments)");

    // Turning the boxes off puts the markers back at the movie's ends; the
    // start point is compared with all the same.
    w->Find<ui::CheckBox>("splitStartPoint").SetValue(false);
    w->Find<ui::CheckBox>("splitEndPoint").SetValue(false);
    EXPECT_DOUBLE_EQ(Line(*w).Splits().front().secondStart, 0);
    EXPECT_DOUBLE_EQ(Line(*w).Splits()[1].secondStart, 2.0);
    // Both boxes off, the whole 2 s movie splits into two 1 s segments.
    EXPECT_EQ(Text(*w, "segmentLength"), "Length: 00:00:01:00 (2 segments)");
    MoveTo(*w, 0.4);
    Push(*w, "setSplitEnd");
    // The start point stored at 1.0 s is still compared, so 0.4 s beeps and the stop point becomes
    // 1.0 s.
    EXPECT_EQ(desktop.beeps, 2);
    EXPECT_EQ(Text(*w, "endSplitText"), Globals::calcLength(1.0, fps));

    // A start point after the stop point is taken as it is.
    MoveTo(*w, 1.8);
    // Only the stop point is checked against the start, not the reverse.
    Push(*w, "setSplitStart");
    EXPECT_EQ(desktop.beeps, 2);
    EXPECT_EQ(Text(*w, "startSplitText"), Globals::calcLength(1.8, fps));
}

TEST_F(SplitSettingsTest, WithoutAMovieTheStopBoxLeavesTheEndMarker)
{
    auto w = Open();
    auto& line = Line(*w);
    // Where the timeline's end marker is, as the next builder places it.
    const auto endMarker = [&] {
        // Rebuilding the splits puts the markers where the current settings say; the second is the
        // end marker.
        line.SetSplitsBySegment(1);
        return line.Splits().at(1).secondStart;
    };
    line.SetDuration(10);
    line.SetEnd(6);
    // With no movie the stop point is set from 00:00:00:00, and no beep follows.
    Push(*w, "setSplitEnd");
    EXPECT_EQ(desktop.beeps, 0);
    EXPECT_TRUE(On(*w, "splitEndPoint"));
    EXPECT_EQ(Text(*w, "endSplitText"), "00:00:00:00");
    EXPECT_DOUBLE_EQ(endMarker(), 0);  // the box on: the marker at the stop point

    // Off with no movie to give an end: the marker stays where it was.
    line.SetEnd(6);
    w->Find<ui::CheckBox>("splitEndPoint").SetValue(false);
    EXPECT_FALSE(On(*w, "splitEndPoint"));
    EXPECT_DOUBLE_EQ(endMarker(), 6);
}

TEST_F(SplitSettingsTest, ModesUnitsAndTheSplitButton)
{
    auto w = Open();
    Load(*w, Movie("a.mp4", testmovies::H264Aac(2.0)));
    // The loaded 2 s movie with the stored 1 s length gives two segments.
    EXPECT_EQ(Text(*w, "segmentLength"), "Length: 00:00:01:00 (2 segments)");

    // A new unit recomputes the line and keeps the number.
    Type(*w, "segmentTime", "10");
    // Row 0 counts frames: 10 frames at the movie's rate, 0.4 s at 25 fps, fit five times.
    w->Find<ui::PopupMenu>("unitPop").SetListIndex(0);
    EXPECT_EQ(Text(*w, "segmentTime"), "10");
    EXPECT_EQ(Text(*w, "segmentLength"), "Length: " + Globals::calcLength(10 / w->GetFPS(), w->GetFPS()) +
                                             " (5 segments)");
    // Row 2 shows 2 s and one segment for the 2 s movie, with the typed number left as it was.
    w->Find<ui::PopupMenu>("unitPop").SetListIndex(2);
    EXPECT_EQ(Text(*w, "segmentTime"), "10");
    EXPECT_EQ(Text(*w, "segmentLength"), "Length: 00:00:02:00 (1 segments)");

    // Clip-list mode: Split only with a clip in the list.
    w->Find<ui::RadioButton>("RadioButton3").SetValue(true);
    EXPECT_FALSE(Enabled(*w, "splitButton"));
    EXPECT_EQ(Text(*w, "segmentLength"), "Length: Various (0 clips)");
    // One clip from 0 s to 1 s is enough to allow a split.
    w->Find<ClipListBox>("clips").AddSegment(0, 1);
    EXPECT_TRUE(Enabled(*w, "splitButton"));
    // Choosing the selected mode again must not disable Split.
    w->Find<ui::RadioButton>("RadioButton3").SetValue(true);
    EXPECT_TRUE(Enabled(*w, "splitButton"));

    // Equal segments: the count decides.
    w->Find<ui::RadioButton>("RadioButton2").SetValue(true);
    EXPECT_FALSE(On(*w, "RadioButton3"));
    // Equal segments show one segment's length: 0.4 s is the 2 s movie in five equal parts.
    EXPECT_EQ(Text(*w, "segmentLength"), "Length: " + Globals::calcLength(0.4, w->GetFPS()));
    Type(*w, "segmentNumber", "");
    // An empty count disables Split in this mode, yet length mode with its typed 10 allows it
    // again.
    EXPECT_FALSE(Enabled(*w, "splitButton"));
    w->Find<ui::RadioButton>("RadioButton1").SetValue(true);
    EXPECT_TRUE(Enabled(*w, "splitButton"));
}

TEST_F(SplitSettingsTest, EverySettingGoesThroughThePreferencesFileUnderItsKey)
{
    struct Settings {
        const char* mode;
        const char* length;
        int unit;
        const char* count;
        int separator;
        bool startBox, stopBox, keyFrames, fuser;
        std::map<std::string, std::string> file;
    };
    // The stored key for the separator is seperatorPop, spelled so in the file, while the popup is
    // named separatorPop.
    const Settings cases[] = {
        {"RadioButton2", "12", 3, "7", 3, true, false, true, false,
         {{"timedSegments", "0"}, {"equalSegments", "1"}, {"clipList", "0"}, {"segmentTime", "12"},
          {"unitPop", "3"}, {"segmentNumber", "7"}, {"seperatorPop", "3"}, {"endSplitAt", "1"},
          {"startSplitAt", "0"}, {"splitAtKeyFrame", "1"}, {"openInFuser", "0"}}},
        {"RadioButton3", "", 0, "", 1, false, true, false, true,
         {{"timedSegments", "0"}, {"equalSegments", "0"}, {"clipList", "1"}, {"segmentTime", ""},
          {"unitPop", "0"}, {"segmentNumber", ""}, {"seperatorPop", "1"}, {"endSplitAt", "0"},
          {"startSplitAt", "1"}, {"splitAtKeyFrame", "0"}, {"openInFuser", "1"}}},
        {"RadioButton1", "25", 2, "3", 2, true, true, false, false,
         {{"timedSegments", "1"}, {"equalSegments", "0"}, {"clipList", "0"}, {"segmentTime", "25"},
          {"unitPop", "2"}, {"segmentNumber", "3"}, {"seperatorPop", "2"}, {"endSplitAt", "1"},
          {"startSplitAt", "1"}, {"splitAtKeyFrame", "0"}, {"openInFuser", "0"}}},
    };
    for (const Settings& c : cases) {
        SCOPED_TRACE(c.mode);
        // Each case starts from the defaults, so no earlier case's values can make it pass.
        FirstStart();
        {
            auto w = Open();
            w->Find<ui::RadioButton>(c.mode).SetValue(true);
            Type(*w, "segmentTime", c.length);
            w->Find<ui::PopupMenu>("unitPop").SetListIndex(c.unit);
            Type(*w, "segmentNumber", c.count);
            w->Find<ui::PopupMenu>("separatorPop").SetListIndex(c.separator);
            w->Find<ui::CheckBox>("splitStartPoint").SetValue(c.startBox);
            w->Find<ui::CheckBox>("splitEndPoint").SetValue(c.stopBox);
            w->Find<ui::CheckBox>("splitAtKey").SetValue(c.keyFrames);
            w->Find<ui::CheckBox>("openInFuser").SetValue(c.fuser);
            // Closing the window puts its settings in the table, which SaveTable then writes to
            // the file.
            w->Close();
        }
        Preferences::SaveTable();
        const std::string written = PrefsBytes();
        const auto entries = PrefsEntries();
        for (const auto& [key, value] : c.file) {
            // Every entry is written as key, tab, value and '\r', and each key appears once.
            EXPECT_NE(written.find(key + "\t" + value + "\r"), std::string::npos) << key;
            EXPECT_EQ(entries.count(key), 1u) << key;
        }
        // Neither the popup's own name nor the root name, the boxes' names or separator are
        // stored.
        EXPECT_EQ(entries.count("separatorPop"), 0u);
        for (const char* unstored : {"RootName", "splitStartPoint", "splitEndPoint", "separator"})
            EXPECT_EQ(entries.count(unstored), 0u) << unstored;

        // The next run reads them back, and writes the same file again.
        Preferences::MakeTable();
        auto w = Open();
        EXPECT_TRUE(On(*w, c.mode));
        EXPECT_EQ(Text(*w, "segmentTime"), c.length);
        EXPECT_EQ(Row(*w, "unitPop"), c.unit);
        EXPECT_EQ(Text(*w, "segmentNumber"), c.count);
        EXPECT_EQ(Row(*w, "separatorPop"), c.separator);
        EXPECT_EQ(On(*w, "splitStartPoint"), c.startBox);
        EXPECT_EQ(On(*w, "splitEndPoint"), c.stopBox);
        EXPECT_EQ(On(*w, "splitAtKey"), c.keyFrames);
        EXPECT_EQ(On(*w, "openInFuser"), c.fuser);
        w->Close();
        Preferences::SaveTable();
        // A second round trip writes exactly the same bytes.
        EXPECT_EQ(PrefsBytes(), written);
    }
}

TEST_F(SplitSettingsTest, StoredRowsOutsideThePopupsSelectTheFirstRow)
{
    const struct {
        const char* stored;
        int row;
    } cases[] = {{"4", 0}, {"-1", 0}, {"99999999999", 0}, {"abc", 0}, {"", 0}, {"2.7", 2}, {"3", 3}, {"1", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        Preferences::SavePref("unitPop", c.stored);
        Preferences::SavePref("seperatorPop", c.stored);
        auto w = Open();
        EXPECT_EQ(Row(*w, "unitPop"), c.row);
        EXPECT_EQ(Row(*w, "separatorPop"), c.row);
        // The exporter's separator follows the chosen row, using the texts in kSeparators.
        EXPECT_EQ(w->qExporter.sep, kSeparators[c.row]);
        w->Close();
        // Closing the window writes the corrected row back under both keys.
        EXPECT_EQ(Preferences::LoadPref("unitPop"), std::to_string(c.row));
        EXPECT_EQ(Preferences::LoadPref("seperatorPop"), std::to_string(c.row));
    }
}

TEST_F(SplitSettingsTest, PreviewLineJoinsRootSeparatorNumberAndExtension)
{
    // Adds the format with no component so it can be chosen from the popup.
    windowtest::BuildFormats({ExportComponent{kMissingFormat, "none", "none"}});
    auto w = Open();
    w->Find<FormatPopup>("FormatPop").SetListIndex(windowtest::FormatRow("QuickTime Movie"));
    const struct {
        const char* root;
        int separator;
        const char* preview;
    } cases[] = {
        {"clip", 2, "Preview: clip_001.mov"}, {"clip", 0, "Preview: clip001.mov"},
        {"", 0, "Preview: 001.mov"},          {"clip", 1, "Preview: clip 001.mov"},
        {"clip", 3, "Preview: clip-001.mov"},
        // Long names are shortened only by the split.
        {"a rather long root name of a clip", 2, "Preview: a rather long root name of a clip_001.mov"},
    };
    for (const auto& c : cases) {
        Type(*w, "RootName", c.root);
        w->Find<ui::PopupMenu>("separatorPop").SetListIndex(c.separator);
        // The preview joins root, the separator's text, 001 and the format's extension; an empty
        // root leaves only the number.
        EXPECT_EQ(Text(*w, "rootPrev"), c.preview);
        EXPECT_EQ(w->qExporter.sep, kSeparators[c.separator]);
    }
    // A new format shows its extension; one found among the installed
    // components has none of its own.
    w->Find<FormatPopup>("FormatPop").SetListIndex(windowtest::FormatRow("MPEG-4"));
    EXPECT_EQ(Text(*w, "rootPrev"), "Preview: a rather long root name of a clip_001.mp4");
    w->Find<FormatPopup>("FormatPop").SetListIndex(windowtest::FormatRow(kMissingFormat));
    // A format with no extension of its own ends the preview at the dot.
    EXPECT_EQ(Text(*w, "rootPrev"), "Preview: a rather long root name of a clip_001.");
}

TEST_F(SplitSettingsTest, FormatChangesOpenTheExporterWithAMovieAndApplyTheSettingsRule)
{
    windowtest::BuildFormats({ExportComponent{kMissingFormat, "none", "none"}});
    auto w = Open();
    auto& pop = w->Find<FormatPopup>("FormatPop");

    // No movie: no exporter, no message, the button as it was.
    pop.SetListIndex(windowtest::FormatRow("MPEG-4"));
    pop.SetListIndex(windowtest::FormatRow(kMissingFormat));
    EXPECT_FALSE(Enabled(*w, "ExportSettings"));
    EXPECT_EQ(w->qExporter.Component(), nullptr);
    EXPECT_TRUE(dialogs->MessageBoxes().empty());
    pop.SetListIndex(windowtest::FormatRow("MPEG-4"));

    Load(*w, Movie("a.mp4"));
    const struct {
        const char* title;
        bool settings;
        bool opens;
    } cases[] = {
        {"iPod", false, true},          {"iPhone (Cellular)", true, true}, {"iPhone", false, true},
        {"QuickTime Movie", true, true}, {kMissingFormat, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        const size_t before = dialogs->MessageBoxes().size();
        pop.SetListIndex(windowtest::FormatRow(c.title));
        EXPECT_EQ(Enabled(*w, "ExportSettings"), c.settings);
        // The popup's row index is also the index into Globals::ExporterTypes.
        const ExportFormat& row = Globals::ExporterTypes[size_t(windowtest::FormatRow(c.title))];
        if (c.opens) {
            EXPECT_EQ(dialogs->MessageBoxes().size(), before);
            ASSERT_NE(w->qExporter.Component(), nullptr);
            // The opened component must be the one found by the row's file type and creator.
            EXPECT_EQ(w->qExporter.Component()->name,
                      media::FindExportComponent(row.FileType, row.Creator)->name);
        } else {
            // A row whose component cannot be found shows exactly one error box.
            ASSERT_EQ(dialogs->MessageBoxes().size(), before + 1);
            EXPECT_EQ(dialogs->MessageBoxes().back(), "Error: Couldn't open exporter. Try a different format.");
        }
        // The popup keeps the row, and the preview follows it.
        EXPECT_EQ(pop.ListIndex(), windowtest::FormatRow(c.title));
        // The preview follows the popup with root a, no separator and the row's extension, opened
        // or not.
        EXPECT_EQ(Text(*w, "rootPrev"), "Preview: a001." + row.Extension);
    }
}

TEST_F(SplitSettingsTest, SettingsAndWhatIsThisShowTheirDialogs)
{
    auto w = Open();
    // The button is disabled until a movie is there; pressed anyway, it asks
    // for one.
    EXPECT_FALSE(Enabled(*w, "ExportSettings"));
    // Pushed though disabled, the handler still runs and asks for a movie instead of opening
    // anything.
    Push(*w, "ExportSettings");
    ASSERT_EQ(dialogs->MessageBoxes().size(), 1u);
    EXPECT_EQ(dialogs->MessageBoxes()[0], "Error: Please choose a movie to split before changing settings");

    Load(*w, Movie("a.mp4"));
    dialogs->Answer(false);
    // The settings dialog must be the third one shown, modal, and must use up the scripted answer.
    Push(*w, "ExportSettings");
    ASSERT_EQ(dialogs->Shown().size(), 3u);
    EXPECT_EQ(dialogs->Shown(2).kind, ScriptedDialogs::Kind::Modal);
    EXPECT_EQ(dialogs->PendingAnswers(), 0u);

    auto& label = w->Find<ui::StaticText>("StaticText11");
    // Hovering shows a pointing cursor to mark the label as clickable; leaving at the end restores
    // the standard one.
    label.Event_MouseEnter();
    EXPECT_EQ(label.GetMouseCursor(), ui::MouseCursor::FingerPointer);
    // A click on the label shows the explanation, once.
    const size_t boxes = dialogs->MessageBoxes().size();
    // A left click at (3, 4), inside the label, must show the explanation box once.
    QTest::mouseClick(label.Widget(), Qt::LeftButton, {}, QPoint(3, 4));
    ASSERT_EQ(dialogs->MessageBoxes().size(), boxes + 1);
    EXPECT_EQ(dialogs->MessageBoxes().back(),
              "Setting this option tells Corvantel to find the nearest key frame to your defined split points and "
              "split there instead. If exported movies are not playing correctly, sometimes this can solve the "
              "problem. No promises, though!");
    label.Event_MouseExit();
    EXPECT_EQ(label.GetMouseCursor(), ui::MouseCursor::StandardPointer);
}

} // namespace
