// Every modal dialog goes through the replaceable Dialogs instance.
#include "platform/ui/Dialogs.h"
#include "support/ScriptedDialogs.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

TEST(Dialogs, ScriptedAnswersComeBackThroughEachKindOfDialog)
{
    // The answers are used in queue order by the calls that take one: the message dialog, the
    // open-folder call, the save dialog, the folder dialog and the two modal runs. The test
    // expects the two MsgBox calls to take none, so no answers are left at the end.
    auto dialogs = ScriptedDialogs::Install();
    dialogs->Answer(ui::MessageDialogChoice::AlternateAction);
    dialogs->Answer("/tmp/movie.mov");
    dialogs->Answer(std::nullopt);
    dialogs->Answer("/tmp/out");
    dialogs->Answer(true);
    dialogs->Answer(false);

    ui::MsgBox("Error: Please choose a movie");
    ui::MsgBox("Error saving movie: 6", "The encoder refused the picture size.");

    ui::MessageDialog d;
    d.Icon = ui::MessageIcon::Caution;
    d.Message = "A newer version is available";
    d.Explanation = "Get it?";
    d.ActionButton.Caption = "Download";
    d.CancelButton.Visible = true;
    d.AlternateActionButton.Caption = "View Website";
    d.AlternateActionButton.Visible = true;
    // ShowModal returns a pointer to the chosen button. Here that is the alternate-action button,
    // from the first queued answer.
    EXPECT_EQ(d.ShowModal(), &d.AlternateActionButton);

    EXPECT_EQ(ui::GetOpenFolderItem("special/any"), ui::FolderItem("/tmp/movie.mov"));

    ui::SaveAsDialog save;
    save.Title = "Save Clip List";
    save.PromptText = "Save as:";
    save.SuggestedFileName = "Clip List.txt";
    save.InitialDirectory = ui::FolderItem("/home/u");
    save.Filter = "text/plain";
    // The std::nullopt answer stands for a cancelled save, so ShowModal returns no file.
    EXPECT_EQ(save.ShowModal(), std::nullopt);

    ui::SelectFolderDialog folder;
    folder.Title = "Choose";
    folder.ActionButtonCaption = "Save Here";
    EXPECT_EQ(folder.ShowModal(), ui::FolderItem("/tmp/out"));

    QDialog settings;
    EXPECT_TRUE(ui::RunModalDialog(settings, "exporter settings"));
    // The same dialog run twice takes the queued true and then the queued false.
    EXPECT_FALSE(ui::RunModalDialog(settings, "exporter settings"));

    using K = ScriptedDialogs::Kind;
    // Every dialog is recorded in the order shown, with its kind and main text. The main text is
    // the message for message boxes, the path argument for the open call, and the title for the
    // save and folder dialogs.
    const std::vector<std::pair<K, std::string>> expected = {
        {K::MessageBox, "Error: Please choose a movie"}, {K::MessageBox, "Error saving movie: 6"},
        {K::MessageDialog, "A newer version is available"},
        {K::OpenFile, "special/any"}, {K::SaveFile, "Save Clip List"}, {K::SelectFolder, "Choose"},
        {K::Modal, "exporter settings"}, {K::Modal, "exporter settings"}};
    ASSERT_EQ(dialogs->Shown().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(dialogs->Shown(i).kind, expected[i].first) << i;
        EXPECT_EQ(dialogs->Shown(i).text, expected[i].second) << i;
    }
    // A single-argument MsgBox records an empty explanation.
    EXPECT_EQ(dialogs->Shown(0).message.Explanation, "");
    EXPECT_EQ(dialogs->Shown(1).message.Explanation, "The encoder refused the picture size.");
    EXPECT_EQ(dialogs->Shown(2).message.Explanation, "Get it?");
    EXPECT_EQ(dialogs->Shown(2).message.ActionButton.Caption, "Download");
    EXPECT_EQ(dialogs->Shown(4).save.SuggestedFileName, "Clip List.txt");
    EXPECT_EQ(dialogs->Shown(4).save.Filter, "text/plain");
    EXPECT_EQ(dialogs->Shown(4).save.InitialDirectory, "/home/u");
    EXPECT_EQ(dialogs->Shown(5).folder.ActionButtonCaption, "Save Here");
    EXPECT_EQ(dialogs->PendingAnswers(), 0u);
}

// The toolkit's message box: the text, and the secondary text beneath it.
TEST(Dialogs, TheToolkitsMessageBoxShowsItsTextAndSecondaryText)
{
    struct Case {
        const char* text;
        const char* explanation;
    };
    for (const Case c : {Case{"Error saving movie: 6", "The encoder refused the picture size."},
                         Case{"Error: You have not selected a movie to split", ""}}) {
        QString shown, beneath;
        // The zero-delay timer fires inside the message box's own modal loop. It reads both texts
        // and accepts the box so MessageBox returns. A failed ASSERT_NE there leaves only the
        // lambda.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            shown = box->text();
            beneath = box->informativeText();
            box->accept();
        });
        ui::QtDialogs().MessageBox(c.text, c.explanation);
        EXPECT_EQ(shown.toStdString(), c.text);
        EXPECT_EQ(beneath.toStdString(), c.explanation);
    }
}

TEST(Dialogs, InstallingReplacesTheInstanceAndTheGuardPutsThePreviousBack)
{
    // While the object returned by Install is alive, CurrentDialogs is that instance. Destroying
    // it at the end of the block restores the instance that was current before.
    ui::Dialogs* before = &ui::CurrentDialogs();
    {
        auto dialogs = ScriptedDialogs::Install();
        EXPECT_EQ(&ui::CurrentDialogs(), &*dialogs);
    }
    EXPECT_EQ(&ui::CurrentDialogs(), before);
}

}  // namespace
