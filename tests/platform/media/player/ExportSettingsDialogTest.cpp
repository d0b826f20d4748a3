/*
 * Tests that the export settings dialog builds only the control groups a chosen export format can
 * carry, and that a movie exporter runs it modally through the replaceable dialog interface.
 * EditingDialogs wraps the scripted dialogs so a test can set controls just before the scripted
 * answer is given. The second test installs it with ui::SetDialogs and puts the previous dialogs
 * back afterwards. Accepted choices stay on the exporter while the same component is reopened and
 * return to defaults when another one is opened.
 */
#include "platform/media/export/MovieExporter.h"
#include "platform/media/player/EditExportSettings.h"
#include "platform/media/player/ExportSettingsDialog.h"
#include "platform/media/source/EditableMovie.h"
#include "support/ScriptedDialogs.h"
#include "support/TestMovies.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QSlider>
#include <QSpinBox>
#include <functional>
#include <gtest/gtest.h>

using namespace media;
using namespace testmovies;

namespace {

// Scripted dialogs that also work the dialog's controls before answering.
class EditingDialogs : public ScriptedDialogs {
public:
    std::function<void(QDialog&)> edit;
    // Runs the edit hook before the base class answers, so the controls already hold the new
    // values when an accepting answer makes the caller read them back.
    bool RunModal(QDialog& dialog, const std::string& what) override
    {
        if (edit)
            edit(dialog);
        return ScriptedDialogs::RunModal(dialog, what);
    }
};

// Writes a sample movie into the folder and reopens it as a Movie; the folder must outlive the
// returned movie's use.
std::shared_ptr<Movie> Sample(TempFolder& folder)
{
    MakeMovie(folder.File("a.mp4"), H264Aac(1.0));
    return OpenAsMovie(folder.File("a.mp4"));
}

TEST(ExportSettingsDialog, ShowsOnlyWhatTheFormatHolds)
{
    TempFolder folder;
    auto sample = Sample(folder);
    ASSERT_TRUE(sample);
    // Each case lists which groups a format shows, whether the width control is visible, and
    // whether the sample-rate list is narrowed to the single entry 48000.
    struct Case {
        const char* format;
        bool video, audio, size, onlyRate48k;
    };
    for (const Case& c : std::vector<Case>{{"MPEG-4", true, true, true, false},
                                           {"Wave", false, true, false, false},
                                           {"Image Sequence", true, false, true, false},
                                           {"DV Stream", true, true, false, true}}) {
        SCOPED_TRACE(c.format);
        const ExportComponent* component = FindExportComponentByName(c.format);
        ASSERT_TRUE(component);
        ExportSettingsDialog dialog(*component, *sample, ExportSettings{});
        EXPECT_EQ(dialog.findChild<QGroupBox*>("video") != nullptr, c.video);
        EXPECT_EQ(dialog.findChild<QGroupBox*>("audio") != nullptr, c.audio);
        // Width and sample rate are looked up only when their group is expected, so the lookup has
        // a control to find.
        if (c.video) {
            EXPECT_EQ(!dialog.findChild<QSpinBox*>("width")->isHidden(), c.size);
        }
        if (c.audio) {
            auto* rates = dialog.findChild<QComboBox*>("sampleRate");
            EXPECT_EQ(rates->count() == 1 && rates->currentData().toInt() == 48000, c.onlyRate48k);
        }
        // Only formats with both videoCopy and audioCopy entries are checked to hand back a
        // default ExportSettings from untouched controls.
        if (component->videoCopy.size() && component->audioCopy.size()) {
            EXPECT_EQ(dialog.Settings(), ExportSettings{}) << "untouched controls give the settings back";
        }
    }
}

TEST(ExportSettingsDialog, RunsModallyAndKeepsTheChoiceForTheSameFormat)
{
    TempFolder folder;
    auto sample = Sample(folder);
    MovieExporter exporter;
    // Gives the exporter an editor to call, so SetupDialog reaches ExportSettingsDialog through
    // the dialog interface.
    exporter.SetSettingsEditor(EditExportSettings);
    ASSERT_TRUE(exporter.OpenExporter("mpg4", "appl"));

    // The real dialog, worked through the dialog interface.
    auto dialogs = std::make_shared<EditingDialogs>();
    // The previous dialogs are kept so they can be restored once the scripted part is done.
    auto previous = ui::SetDialogs(dialogs);
    dialogs->edit = [](QDialog& dialog) {
        dialog.findChild<QCheckBox*>("videoPassThrough")->setChecked(false);
        dialog.findChild<QSpinBox*>("width")->setValue(320);
        dialog.findChild<QSpinBox*>("height")->setValue(240);
        dialog.findChild<QDoubleSpinBox*>("frameRate")->setValue(12.5);
        dialog.findChild<QSpinBox*>("videoBitRate")->setValue(900);
        auto* channels = dialog.findChild<QComboBox*>("channels");
        // findData(1) picks the entry whose data is one channel, rather than relying on its
        // position in the list.
        channels->setCurrentIndex(channels->findData(1));
    };
    // Accepting makes SetupDialog return true and take the edited values into Settings.
    dialogs->Answer(true);
    ASSERT_TRUE(exporter.SetupDialog(*sample));
    ExportSettings expected;
    expected.videoPassThrough = false;
    expected.width = 320;
    expected.height = 240;
    expected.frameRate = 12.5;
    expected.videoBitRate = 900;
    expected.channels = 1;
    EXPECT_EQ(exporter.Settings(), expected);

    // Cancelled: nothing changes.
    dialogs->edit = [](QDialog& dialog) { dialog.findChild<QSpinBox*>("width")->setValue(640); };
    dialogs->Answer(false);
    EXPECT_FALSE(exporter.SetupDialog(*sample));
    EXPECT_EQ(exporter.Settings(), expected);
    // Both runs, the accepted one and the cancelled one, are recorded; the first is checked to be
    // modal and titled "Export Settings".
    ASSERT_EQ(dialogs->Shown().size(), 2u);
    EXPECT_EQ(dialogs->Shown(0).kind, ScriptedDialogs::Kind::Modal);
    EXPECT_EQ(dialogs->Shown(0).text, "Export Settings");
    ui::SetDialogs(previous);

    // Opening the same component again keeps them; another one starts afresh.
    ASSERT_TRUE(exporter.OpenExporter("mpg4", "appl"));
    EXPECT_EQ(exporter.Settings(), expected);
    // A different subtype starts again from a default ExportSettings.
    ASSERT_TRUE(exporter.OpenExporter("MooV", "appl"));
    EXPECT_EQ(exporter.Settings(), ExportSettings{});

    // Without an open component there is no dialog.
    MovieExporter closed;
    // SetupDialog is called without OpenExporter first, so it fails with kNoExporter.
    EXPECT_FALSE(closed.SetupDialog(*sample));
    EXPECT_EQ(closed.LastError(), ExportError::kNoExporter);
}

} // namespace
