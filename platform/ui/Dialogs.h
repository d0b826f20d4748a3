// Every modal dialog of the program passes through one replaceable object,
// so tests can answer dialogs from a script instead of a person.
//
// The functions and classes below (MsgBox, MessageDialog, GetOpenFolderItem,
// SaveAsDialog, SelectFolderDialog, RunModalDialog) describe a dialog as
// plain data and hand it to the current `Dialogs` instance. The default
// instance shows Qt dialogs; `SetDialogs` installs another one (a test's
// scripted double) and returns the previous one.
//
// Paths are absolute, UTF-8. Everything runs on the event-loop thread.
#pragma once

#include "platform/ui/FileType.h"
#include "platform/ui/FolderItem.h"

#include <memory>
#include <optional>
#include <string>

class QDialog;

namespace ui {

enum class MessageIcon { Note = 0, Caution = 1, Stop = 2, Question = 3 };

struct MessageDialogButton {
    std::string Caption;
    bool Visible = true;
};

// Which button of a message dialog the user pressed.
enum class MessageDialogChoice { Action, Cancel, AlternateAction };

// What a message dialog shows.
struct MessageDialogContent {
    MessageIcon Icon = MessageIcon::Note;
    std::string Message;
    std::string Explanation;
    MessageDialogButton ActionButton{"OK", true};
    MessageDialogButton CancelButton{"Cancel", false};
    MessageDialogButton AlternateActionButton{"Don't Save", false};
};

// What a save dialog shows. `Filter` is a file type's text form (empty: any
// file); `InitialDirectory` empty means the toolkit's default folder.
struct SaveDialogContent {
    std::string Title;
    std::string PromptText;
    std::string SuggestedFileName;
    std::string InitialDirectory;
    std::string Filter;
};

struct SelectFolderContent {
    std::string Title;
    std::string PromptText;
    std::string ActionButtonCaption;
    std::string InitialDirectory;
};

class Dialogs {
public:
    virtual ~Dialogs() = default;

    // A simple message box with one OK button: `text`, and beneath it in
    // smaller type `explanation` when that is not empty.
    virtual void MessageBox(const std::string& text, const std::string& explanation) = 0;
    virtual MessageDialogChoice ShowMessageDialog(const MessageDialogContent& content) = 0;
    // The chosen file, or nothing when cancelled. `fileType` is a file
    // type's text form or name ("special/any" accepts every file).
    virtual std::optional<std::string> ChooseOpenFile(const std::string& fileType) = 0;
    virtual std::optional<std::string> ChooseSaveFile(const SaveDialogContent& content) = 0;
    virtual std::optional<std::string> ChooseFolder(const SelectFolderContent& content) = 0;
    // Runs a dialog the caller built (for example an exporter's settings)
    // modally; true when it was accepted. `what` names the dialog for
    // scripts and logs.
    virtual bool RunModal(QDialog& dialog, const std::string& what) = 0;
};

// The instance every dialog goes through (the Qt one unless replaced).
Dialogs& CurrentDialogs();
// Installs `dialogs` (nullptr restores the Qt dialogs); returns the one
// installed before so a caller can put it back.
std::shared_ptr<Dialogs> SetDialogs(std::shared_ptr<Dialogs> dialogs);

// The Qt implementation.
class QtDialogs : public Dialogs {
public:
    void MessageBox(const std::string& text, const std::string& explanation) override;
    MessageDialogChoice ShowMessageDialog(const MessageDialogContent& content) override;
    std::optional<std::string> ChooseOpenFile(const std::string& fileType) override;
    std::optional<std::string> ChooseSaveFile(const SaveDialogContent& content) override;
    std::optional<std::string> ChooseFolder(const SelectFolderContent& content) override;
    bool RunModal(QDialog& dialog, const std::string& what) override;
};

// Modal message box.
void MsgBox(const std::string& text);
// Modal message box whose text is followed by a secondary text (what went
// wrong in the user's words, say), shown beneath it in smaller type.
void MsgBox(const std::string& text, const std::string& explanation);

// A message dialog with up to three buttons. ShowModal returns the button
// that was pressed (one of this object's three members).
class MessageDialog : public MessageDialogContent {
public:
    MessageDialogButton* ShowModal();
};

// A save dialog; ShowModal returns the chosen file, none when cancelled.
// Filter is a file type's text form (FileType::ToString).
class SaveAsDialog {
public:
    FolderItem InitialDirectory;
    std::string PromptText;
    std::string SuggestedFileName;
    std::string Title;
    std::string Filter;
    std::optional<FolderItem> ShowModal() const;
};

// A folder chooser; ShowModal returns the chosen folder, none when
// cancelled.
class SelectFolderDialog {
public:
    std::string ActionButtonCaption;
    std::string PromptText;
    std::string Title;
    FolderItem InitialDirectory;
    std::optional<FolderItem> ShowModal() const;
};

// Modal open-file dialog for files of the given type (a type's name, such
// as "special/any" for any file, or its text form); the chosen file, none
// when cancelled.
std::optional<FolderItem> GetOpenFolderItem(const std::string& fileType);
std::optional<FolderItem> GetOpenFolderItem(const FileType& fileType);

// Runs a caller-built dialog modally through the current Dialogs.
bool RunModalDialog(QDialog& dialog, const std::string& what);

}  // namespace ui
