// A scripted stand-in for every modal dialog: records what was shown and
// answers from a queue. Install it for the length of a test with
// ScriptedDialogs::Install(), which puts the previous dialogs back when the
// returned guard goes away.
//
//   auto dialogs = ScriptedDialogs::Install();
//   dialogs->Answer(std::string("/tmp/out.mov"));        // next file dialog
//   dialogs->Answer(ui::MessageDialogChoice::Cancel);      // next message dialog
//   dialogs->Answer(true);                                 // next RunModal: accepted
//   ... run the code ...
//   EXPECT_EQ(dialogs->Shown(0).kind, ScriptedDialogs::Kind::SaveFile);
//
// A dialog that needs an answer when the queue holds none, or whose answer
// is of the wrong kind, fails the running test and is treated as cancelled.
#pragma once

#include "platform/ui/Dialogs.h"

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

class ScriptedDialogs : public ui::Dialogs {
public:
    enum class Kind { MessageBox, MessageDialog, OpenFile, SaveFile, SelectFolder, Modal };

    // One dialog as it was shown.
    struct Record {
        Kind kind;
        std::string text;                      // MessageBox text, message, file type or RunModal's name
        ui::MessageDialogContent message;      // MessageDialog; a MessageBox's text and secondary text
        ui::SaveDialogContent save;            // SaveFile
        ui::SelectFolderContent folder;        // SelectFolder
    };

    // A path (file dialogs), std::nullopt (cancel a file dialog), a button
    // (message dialogs) or a bool (RunModal: accepted or cancelled).
    using Reply = std::variant<std::optional<std::string>, ui::MessageDialogChoice, bool>;

    class Guard {
    public:
        explicit Guard(std::shared_ptr<ScriptedDialogs> d);
        ~Guard();
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;
        ScriptedDialogs* operator->() const { return dialogs_.get(); }
        ScriptedDialogs& operator*() const { return *dialogs_; }
    private:
        std::shared_ptr<ScriptedDialogs> dialogs_;
        std::shared_ptr<ui::Dialogs> previous_;
    };

    static Guard Install();

    void Answer(std::optional<std::string> path) { replies_.emplace_back(std::move(path)); }
    void Answer(const char* path) { replies_.emplace_back(std::optional<std::string>(path)); }
    void Answer(ui::MessageDialogChoice choice) { replies_.emplace_back(choice); }
    void Answer(bool accepted) { replies_.emplace_back(accepted); }

    const std::vector<Record>& Shown() const { return shown_; }
    const Record& Shown(size_t i) const { return shown_.at(i); }
    // The texts of the message boxes shown, in order.
    std::vector<std::string> MessageBoxes() const;
    size_t PendingAnswers() const { return replies_.size(); }

    // Called with each message box as it shows, while the code that showed
    // it waits (to look at the windows at that moment).
    std::function<void(const std::string& text)> onMessageBox;
    // Called with every dialog as it shows, before it is answered: the
    // events that arrive while a person looks at a dialog (a close, a quit)
    // are sent from here.
    std::function<void(const Record& shown)> whileShown;

    void MessageBox(const std::string& text, const std::string& explanation) override;
    ui::MessageDialogChoice ShowMessageDialog(const ui::MessageDialogContent& content) override;
    std::optional<std::string> ChooseOpenFile(const std::string& fileType) override;
    std::optional<std::string> ChooseSaveFile(const ui::SaveDialogContent& content) override;
    std::optional<std::string> ChooseFolder(const ui::SelectFolderContent& content) override;
    bool RunModal(QDialog& dialog, const std::string& what) override;

private:
    void Show(Record record);
    template <class T> std::optional<T> Next(const char* what);
    std::optional<std::string> NextPath(const char* what);

    std::vector<Record> shown_;
    std::deque<Reply> replies_;
};
