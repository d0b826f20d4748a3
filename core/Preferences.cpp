#include "core/Preferences.h"

#include "platform/ui/EventLoop.h"
#include "platform/ui/FolderItem.h"
#include "platform/ui/Screens.h"
#include "platform/ui/Text.h"

namespace Preferences {

namespace {

const char* const fileName = "Corvantel Preferences";
const char* const oldFileName = "Corvantel 1.0 Preferences";
// The new file is written under this name beside the current one and then
// moved over it.
const char* const newFileName = "Corvantel Preferences.new";
const char* const fileTypeName = "Corvantel Preferences File";

ui::Dictionary& Table()
{
    if (!PrefTable)
        PrefTable = std::make_unique<ui::Dictionary>();
    return *PrefTable;
}

} // namespace

void QueryPrefs()
{
    const ui::FolderItem folder = ui::SpecialFolder::Preferences();
    const ui::FolderItem old = folder.Child(oldFileName);
    if (old.Exists())
        old.MoveFileTo(folder.Child(fileName));  // a failed move is tried again at the next start
    if (!folder.Child(fileName).Exists())
        NewPrefs();
}

void NewPrefs()
{
    PrefTable = std::make_unique<ui::Dictionary>();
    SavePref("selfContained", true);
    SavePref("launchWindow", "0");
    SavePref("timedSegments", true);
    SavePref("checkUpdates", true);
    SaveTable();
}

void MakeTable()
{
    PrefTable = std::make_unique<ui::Dictionary>();
    auto stream = ui::SpecialFolder::Preferences().Child(fileName).OpenAsBinaryFile();
    if (!stream)
        return;
    stream->SetPosition(0);
    const std::string content = stream->Read(stream->Length());
    const std::string tab = ui::Chr(9);
    for (const std::string& piece : ui::Split(content, ui::Chr(13))) {
        Table().SetValue(ui::NthField(piece, tab, 1), ui::NthField(piece, tab, 2));
        ui::YieldToEventLoop();
        // A quit during the launch: nothing reads the table any more.
        if (ui::ProgramClosing())
            break;
    }
    stream->Close();
}

void SaveTable()
{
    const ui::FolderItem folder = ui::SpecialFolder::Preferences();
    const ui::FolderItem target = folder.Child(fileName);
    const ui::FolderItem fresh = folder.Child(newFileName);
    auto stream = fresh.CreateBinaryFile(fileTypeName);
    if (!stream)
        return;
    bool written = true;
    const int count = Table().Count();
    for (int i = 0; i < count && i < Table().Count() && written; ++i) {
        const std::string key = Table().Key(i);
        written = stream->Write(key + ui::Chr(9) + Table().Value(key) + ui::Chr(13));
        // The quit itself writes the table: it goes on whatever happens
        // meanwhile, and no window is freed under it.
        ui::YieldToEventLoop();
    }
    if (!stream->Close())
        written = false;
    if (!written || !fresh.MoveFileOver(target))
        fresh.Delete();  // the previous file stays as it was
}

std::string LoadPref(const std::string& key)
{
    return PrefTable ? PrefTable->Value(key) : std::string();
}

bool LoadBool(const std::string& key) { return LoadPref(key) == "1"; }

void SavePref(const std::string& key, const std::string& value)
{
    // The file has no escaping: a tab or a carriage return would cut the
    // entry short or start another one (a folder's name could set any
    // setting at the next start). Such a pair is not stored; the key keeps
    // the value it had.
    for (const std::string* text : {&key, &value})
        if (text->find_first_of("\t\r") != std::string::npos)
            return;
    Table().SetValue(key, value);
}

void SavePref(const std::string& key, const char* value) { SavePref(key, std::string(value ? value : "")); }

void SavePref(const std::string& key, bool value) { Table().SetValue(key, value ? "1" : "0"); }

void SavePos(const ui::Window& w)
{
    SavePref(w.Title() + " Position", ui::Str(w.Left()) + "," + ui::Str(w.Top()));
}

void LoadPos(ui::Window& w)
{
    const std::string pos = LoadPref(w.Title() + " Position");
    if (pos.empty())
        return;
    const int left = ui::ToInt32(ui::Val(ui::NthField(pos, ",", 1)));
    const int top = ui::ToInt32(ui::Val(ui::NthField(pos, ",", 2)));
    // Monitors change between runs: a window whose title bar no one can
    // reach would be lost, so it keeps the place it opened at.
    if (!ui::Reachable(w.TitleBarAt(left, top), ui::CurrentScreens().AvailableAreas()))
        return;
    w.SetLeft(left);
    w.SetTop(top);
}

} // namespace Preferences
