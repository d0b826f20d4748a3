#include "fuse/fuseClips.h"

#include "core/ExportRun.h"
#include "core/FileTypes.h"
#include "core/FormatPopup.h"
#include "core/Globals.h"
#include "core/MenuBar1.h"
#include "core/Preferences.h"
#include "core/Progress.h"
#include "fuse/MovieFileClips.h"
#include "fuse/ViewerFit.h"
#include "platform/media/source/EditableMovie.h"
#include "platform/ui/Application.h"
#include "platform/ui/ProgressBar.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/EventLoop.h"
#include "platform/ui/GroupBox.h"
#include "platform/ui/Listbox.h"
#include "platform/media/player/MoviePlayer.h"
#include "platform/ui/PushButton.h"
#include "platform/ui/StaticText.h"
#include "platform/ui/Text.h"

#include <algorithm>
#include <stdexcept>

namespace {

// Separates a dropped file's name from its folder in the drop's sort keys.
constexpr const char* dropSeparator = "*;%";

// Ascending text order that ignores the case of ASCII letters (a.mov,
// B.mov, c.mov); keys that differ only in case keep their byte order.
bool DropKeyLess(const std::string& a, const std::string& b)
{
    auto fold = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
    const bool less = std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                                   [&](char x, char y) { return fold(x) < fold(y); });
    const bool greater = std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(),
                                                      [&](char x, char y) { return fold(x) < fold(y); });
    return less || (!greater && a < b);
}

} // namespace

fuseClips::fuseClips() : ui::Window("fuseClips")
{
    // Layout
    SetMenuBar(MenuBar1::Instance());
    SetTitle("Fuse");
    SetSize(700, 530);
    SetMinimumSize(64, 64);
    SetMaximumSize(32000, 32000);
    SetResizable(false);
    SetCloseBox(true);
    SetMinimizeBox(true);
    SetMaximizeBox(false);
    SetFrame(Frame::Document);
    SetPlacement(Placement::MainScreen);

    Bind("totalClips_Open", &fuseClips::totalClips_Open);
    Bind("movieLength_Open", &fuseClips::movieLength_Open);
    Bind("estSize_Open", &fuseClips::estSize_Open);
    Bind("dropMovies_DragReorderRows", &fuseClips::dropMovies_DragReorderRows);
    Bind("dropMovies_KeyDown", &fuseClips::dropMovies_KeyDown);
    Bind("dropMovies_DoubleClick", &fuseClips::dropMovies_DoubleClick);
    Bind("dropMovies_CellTextPaint", &fuseClips::dropMovies_CellTextPaint);
    Bind("dropMovies_CellBackgroundPaint", &fuseClips::dropMovies_CellBackgroundPaint);
    Bind("dropMovies_Open", &fuseClips::dropMovies_Open);
    Bind("dropMovies_DropObject", &fuseClips::dropMovies_DropObject);
    Bind("fuseButton_Action", &fuseClips::fuseButton_Action);
    Bind("BevelButton1_Action", &fuseClips::BevelButton1_Action);
    Bind("BevelButton2_Action", &fuseClips::BevelButton2_Action);
    Bind("PushButton1_Action", &fuseClips::PushButton1_Action);
    Bind("FormatPop_Change", &fuseClips::FormatPop_Change);
    Bind("ExportSettings_Action", &fuseClips::ExportSettings_Action);

    // Controls, in creation order.
    Add<ui::GroupBox>(ui::Design("GroupBox2", 272, 14, 408, 95),
                      [](ui::GroupBox& b) { b.SetCaption("Fuse Information"); });
    auto label = [](const char* text) {
        return [text](ui::StaticText& t) { t.SetText(text); t.SetTextSize(12); };
    };
    Add<ui::StaticText>(ui::Design("totalClips", 285, 38, 160, 20).In("GroupBox2"),
                        label("Total clips:"));
    Add<ui::StaticText>(ui::Design("movieLength", 285, 60, 160, 20).In("GroupBox2"),
                        label("Length:"));
    Add<ui::StaticText>(ui::Design("estSize", 285, 82, 160, 20).In("GroupBox2"),
                        label("Estimated size:"));
    Add<ui::GroupBox>(ui::Design("GroupBox1", 272, 193, 408, 285),
                      [](ui::GroupBox& b) { b.SetCaption("Movie Viewer"); });
    Add<media::MoviePlayer>(ui::Design("previewMovie", 316, 223, 320, 240).In("GroupBox1"),
                         [](media::MoviePlayer& p) {
                             p.SetBorder(true);
                             p.SetController(true);
                             p.SetSpeaker(true);
                             p.SetStepButtons(true);
                         });
    Add<ui::Listbox>(ui::Design("dropMovies", 20, 52, 240, 426),
                     [](ui::Listbox& l) {
                         l.SetColumnCount(2);
                         l.SetColumnWidths("50");
                         l.SetHasHeading(false);
                         l.SetMultipleSelection(true);
                         l.SetDragReorderRows(true);
                         l.SetTextSize(12);
                     });
    Add<ui::StaticText>(ui::Design("StaticText4", 20, 14, 100, 20), label("Clips to Fuse"));
    Add<ui::StaticText>(ui::Design("StaticText5", 20, 31, 240, 18),
                        [](ui::StaticText& t) {
                            t.SetText("Drop any clips you wish to fuse together below.");
                            t.SetTextSize(10);
                        });
    Add<ui::PushButton>(ui::Design("fuseButton", 590, 490, 90, 20).Disabled(),
                        [](ui::PushButton& b) {
                            b.SetCaption("Fuse");
                            b.SetDefault(true);
                            b.SetTextSize(12);
                        });
    auto bevel = [](const char* caption) {
        return [caption](ui::BevelButton& b) {
            b.SetCaption(caption);
            b.SetBold(true);
            b.SetTextSize(14);
        };
    };
    Add<ui::BevelButton>(ui::Design("BevelButton1", 20, 488, 24, 22), bevel("+"));
    Add<ui::BevelButton>(ui::Design("BevelButton2", 43, 488, 24, 22), bevel("-"));
    Add<ui::PushButton>(ui::Design("PushButton1", 162, 490, 98, 20),
                        [](ui::PushButton& b) { b.SetCaption("Remove All"); });
    Add<ui::GroupBox>(ui::Design("GroupBox3", 272, 121, 408, 60),
                      [](ui::GroupBox& b) { b.SetCaption("Fuse Settings"); });
    Add<ui::StaticText>(ui::Design("StaticText1", 285, 150, 52, 20).In("GroupBox3"),
                        label("Format:"));
    Add<FormatPopup>(ui::Design("FormatPop", 342, 149, 229, 20).In("GroupBox3"),
                     [](FormatPopup& p) {
                         p.AddRow("QuickTime Movie");
                         p.SetListIndex(0);
                     });
    Add<ui::PushButton>(ui::Design("ExportSettings", 583, 149, 84, 20).In("GroupBox3").Disabled(),
                        [](ui::PushButton& b) { b.SetCaption("Settings..."); });

    AddMenuHandler("FileClose", [this] { return _FileClose_Action(); });
}

fuseClips::~fuseClips() = default;

// ---- opening and closing ----

void fuseClips::totalClips_Open()
{
    Find<ui::StaticText>("totalClips").SetText("Total clips: 0");
}

void fuseClips::movieLength_Open()
{
    Find<ui::StaticText>("movieLength").SetText("Length: 00:00:00.00");
}

void fuseClips::estSize_Open()
{
    Find<ui::StaticText>("estSize").SetText("Estimated size: 0 KB");
}

void fuseClips::dropMovies_Open()
{
    auto& list = Find<ui::Listbox>("dropMovies");
    list.AcceptFileDrop("special/any");
    list.SetDefaultRowHeight(40);
}

void fuseClips::Event_Open()
{
    Preferences::LoadPos(*this);
    clips = std::make_shared<ClipList>(std::make_shared<MovieFileClips>());
}

void fuseClips::Event_Close()
{
    Globals::fuseWin = nullptr;
    Preferences::SavePos(*this);
}

bool fuseClips::_FileClose_Action()
{
    Close();
    return true;
}

// ---- the list ----

void fuseClips::UpdateMovieList()
{
    listUpdate_.Run([this] {
        // After each hand-over: false ends the work (the window closed),
        // true with Superseded() starts the pass over.
        const auto yield = [this] { return ui::YieldToEventLoop(*this) && !listUpdate_.Superseded(); };
        auto& list = Find<ui::Listbox>("dropMovies");
        // No row stays selected, as when every row is built afresh.
        list.SetListIndex(-1);
        // The rows that already show the clips at their places stay (a row
        // is its clip's name; the thumbnail is painted from the clip); the
        // rest is built again, one hand-over per row. Adding a clip builds
        // its row alone, whatever the list's length.
        int kept = 0;
        while (kept <= clips->GetClipCount() && kept < list.ListCount() &&
               list.Cell(kept, 1) == clips->GetClip(kept)->path.Name())
            ++kept;
        if (kept == 0)
            list.DeleteAllRows();
        while (list.ListCount() > kept)
            list.RemoveRow(list.ListCount() - 1);
        list.Refresh();
        for (int i = kept; i <= clips->GetClipCount(); ++i) {
            list.AddRow("");
            list.SetCell(i, 1, clips->GetClip(i)->path.Name());
            if (!yield())
                return IsOpen() && !IsClosing();
        }
        // The totals the list keeps: the sums of GetTotalLength and
        // GetTotalSize, without a pass over the clips.
        const int n = clips->GetClipCount();
        const ClipList::Totals totals = clips->KeptTotals();
        Find<ui::StaticText>("totalClips").SetText("Total clips: " + ui::Str(n + 1));
        Find<ui::StaticText>("movieLength").SetText("Length: " + Globals::calcLength(totals.length, double(fps)));
        Find<ui::StaticText>("estSize").SetText("Estimated size: " + Globals::calcSize(totals.size));
        Find<ui::PushButton>("fuseButton").SetEnabled(n > 0);

        auto& settings = Find<ui::PushButton>("ExportSettings");
        if (n < 0) {
            settings.SetEnabled(false);
            settingsMovie.reset();
        } else {
            settings.SetEnabled(true);
            // The first clip's movie, the settings dialog's sample, is
            // opened when another file comes first, from its header: all
            // the dialog asks of it is what the header tells.
            const std::string first = clips->GetClip(0)->path.AbsolutePath();
            if (!settingsMovie || settingsMovie->Path() != first)
                settingsMovie = media::OpenMovieHeader(first);
            // Assigning the row to itself raises Change, which reopens the
            // exporter for the chosen format.
            auto& pop = Find<FormatPopup>("FormatPop");
            pop.SetListIndex(pop.ListIndex());
        }
        return true;
    });
}

void fuseClips::deleteSelectedMovie()
{
    auto& list = Find<ui::Listbox>("dropMovies");
    if (list.SelCount() == 1) {
        const int l = list.ListIndex();
        clips->RemoveClip(l);
        UpdateMovieList();
        list.SetListIndex(l > 0 ? l - 1 : 0);
    } else {
        // The clips are taken by record, not by row: while this yields the
        // list may change (a clip added, the same rows removed again).
        std::vector<std::shared_ptr<MovieClip>> doomed;
        for (int r = list.ListCount() - 1; r >= 0; --r)
            if (list.Selected(r) && r <= clips->GetClipCount())
                doomed.push_back(clips->GetClip(r));
        for (const auto& clip : doomed) {
            const auto& now = clips->movieClips;
            if (const auto at = std::find(now.begin(), now.end(), clip); at != now.end())
                clips->RemoveClip(int(at - now.begin()));
            if (!ui::YieldToEventLoop(*this))
                return;
        }
        UpdateMovieList();
        if (list.ListCount() > 0)
            list.SetListIndex(0);
    }
    if (list.ListCount() == 0) {
        auto& player = Find<media::MoviePlayer>("previewMovie");
        player.SetMovie(nullptr);
        player.SetVisible(false);
    }
}

bool fuseClips::dropMovies_KeyDown(const std::string& key)
{
    // Backspace, which is the Delete key of some keyboards, and the forward
    // Delete key both remove the selected clips.
    const int code = ui::Asc(key);
    if (code == 8 || code == 127) {
        deleteSelectedMovie();
        return true;
    }
    return false;
}

bool fuseClips::dropMovies_DragReorderRows(int newPosition, int parentRow)
{
    (void)parentRow;
    auto& list = Find<ui::Listbox>("dropMovies");
    clips->MoveClip(list.ListIndex(), newPosition);
    // Every row is built again: the list then leaves its rows to the
    // rebuild (it moves the dragged rows itself only when the handler left
    // them alone), whatever moved.
    list.DeleteAllRows();
    UpdateMovieList();
    return false;
}

void fuseClips::dropMovies_DropObject(ui::DragItem& item, int action)
{
    (void)action;
    try {
        std::vector<std::string> keys;
        do {
            if (item.FolderItemAvailable()) {
                const ui::FolderItem f = item.FolderItem();
                keys.push_back(f.Name() + dropSeparator + f.Parent().AbsolutePath());
            }
            if (!ui::YieldToEventLoop(*this))
                return;
        } while (item.NextItem());

        std::sort(keys.begin(), keys.end(), DropKeyLess);

        for (const auto& key : keys) {
            auto folder = ui::GetFolderItem(ui::NthField(key, dropSeparator, 2));
            if (!folder || !folder->Directory())
                throw ui::NilObjectException();
            ui::FolderItem file = folder->Child(ui::NthField(key, dropSeparator, 1));
            if (!clips->AddClip(file))
                ui::MsgBox("An error occured when adding one of your movies. Please try again.");
            if (!ui::YieldToEventLoop(*this))
                return;
        }
        UpdateMovieList();
    } catch (const ui::NilObjectException&) {
        ui::MsgBox("An error occurred when adding movies. Please try again.");
    }
}

void fuseClips::AddSplitFiles(const std::vector<ui::FolderItem>& files)
{
    try {
        for (const auto& file : files) {
            if (!clips->AddClip(file))
                ui::MsgBox("An error occured when adding one of your movies. Please try again.");
            if (!ui::YieldToEventLoop(*this))
                return;
        }
        UpdateMovieList();
    } catch (const ui::NilObjectException&) {
        ui::MsgBox("An error occurred when adding movies. Please try again.");
    }
}

void fuseClips::dropMovies_DoubleClick()
{
    auto& list = Find<ui::Listbox>("dropMovies");
    const int row = list.ListIndex();
    // Without a selected row, or when the clip's file no longer opens, the
    // viewer stays as it was.
    if (row < 0 || row > clips->GetClipCount())
        return;
    auto m = media::OpenAsMovie(clips->GetClip(row)->path.AbsolutePath());
    if (!m)
        return;
    const ViewerFit fit = FitViewer(m->MovieWidth(), m->MovieHeight());
    auto& player = Find<media::MoviePlayer>("previewMovie");
    player.SetBounds(fit.left, fit.top, fit.width, fit.height);
    player.SetVisible(true);
    player.SetMovie(m);
    player.Play();
}

bool fuseClips::dropMovies_CellBackgroundPaint(ui::Graphics& g, int row, int column)
{
    auto& list = Find<ui::Listbox>("dropMovies");
    if (list.Selected(row)) {
        g.SetForeColor(ui::Color::FromHex(0x3D80DF));
        g.FillRect(0, 0, g.Width(), g.Height());
    } else if (row % 2 == 0) {
        g.SetForeColor(ui::RGB(237, 243, 254));
        g.FillRect(0, 0, g.Width(), g.Height());
    }
    if (column == 0 && clips && row <= clips->GetClipCount())
        g.DrawPicture(*clips->GetClip(row)->preview, 2, 3);
    return true;
}

bool fuseClips::dropMovies_CellTextPaint(ui::Graphics& g, int row, int column, int x, int y)
{
    auto& list = Find<ui::Listbox>("dropMovies");
    if (list.Selected(row))
        g.SetForeColor(ui::RGB(255, 255, 255));
    if (column == 1) {
        g.SetTextSize(10);
        g.DrawString(list.Cell(row, column), x, y - 7, 170);
    }
    return true;
}

// ---- buttons and format ----

void fuseClips::fuseButton_Action()
{
    fuseMovie();
}

void fuseClips::BevelButton1_Action()
{
    auto f = ui::GetOpenFolderItem("special/any");
    if (!f)
        return;
    if (clips->AddClip(*f))
        UpdateMovieList();
    else
        ui::MsgBox("An error occurred while adding your movie. Please try again.");
}

void fuseClips::BevelButton2_Action()
{
    deleteSelectedMovie();
}

void fuseClips::PushButton1_Action()
{
    clips->ClearAll();
    UpdateMovieList();
    Find<media::MoviePlayer>("previewMovie").SetMovie(nullptr);
}

void fuseClips::FormatPop_Change()
{
    if (!settingsMovie)
        return;
    const auto& pop = Find<FormatPopup>("FormatPop");
    const ExportFormat& row = Globals::ExporterTypes.at(size_t(pop.ListIndex()));
    if (!qExporter.OpenExporter(row.FileType, row.Creator))
        ui::MsgBox("Error: Couldn't open exporter. Try a different format.");
    Find<ui::PushButton>("ExportSettings").SetEnabled(row.Title != "iPhone" && row.Title != "iPod");
}

void fuseClips::ExportSettings_Action()
{
    if (settingsMovie)
        qExporter.SetupDialog(*settingsMovie);
}

// ---- the fuse run ----

void fuseClips::fuseMovie()
{
    if (ExportRun::RefuseWhileRunning())
        return;
    const int n = clips->GetClipCount();
    if (n < 1) {
        ui::MsgBox("You only have one movie selected to fuse. Add several movies if you want Corvantel to do something useful.");
        return;
    }

    // The folder of the last fused movie, else the home folder; a stored
    // folder that is gone leaves the choice to the dialog.
    std::optional<ui::FolderItem> start = ui::SpecialFolder::UserHome();
    const std::string stored = Preferences::LoadPref("fuseSaveFolder");
    if (!stored.empty())
        start = ui::SpecialFolder::UserHome().GetRelative(stored);

    std::string ext = Globals::ExporterTypes.at(size_t(Find<FormatPopup>("FormatPop").ListIndex())).Extension;
    if (ext.empty())
        ext = qExporter.FileNameExtension();

    ui::SaveAsDialog dlg;
    dlg.InitialDirectory = start ? *start : ui::FolderItem();
    dlg.PromptText = "Select a location for fused movie";
    dlg.SuggestedFileName = "Corvantel Fused Movie." + ext;
    dlg.Title = "Save Fused Movie";
    dlg.Filter = FileTypes::SpecialAny().ToString();
    const auto chosen = dlg.ShowModal();
    if (!chosen)
        return;
    const ui::FolderItem f = *chosen;
    Preferences::SavePref("fuseSaveFolder", f.Parent().AbsolutePath());
    // A run may have started in the other window while the dialog showed.
    if (ExportRun::RefuseWhileRunning())
        return;

    // The sheet stays up while the outcome is shown and closes when the run
    // goes, whichever way this ends.
    ExportRun run(this, [](Progress& sheet) {
        sheet.splitBar->SetMaximum(100);
        sheet.progressText->SetText("Fusing...");
    });
    // The list may change while the run yields; the copy keeps the order
    // the user saw when pressing Fuse.
    const auto order = clips->movieClips;
    const auto fill = [&](const std::shared_ptr<media::EditableMovie>& movie) {
        fusedMovie = movie;
        for (int i = 0; i <= n && size_t(i) < order.size(); ++i) {
            const ui::FolderItem clip = order[size_t(i)]->path;
            auto src = media::OpenEditableMovie(clip.AbsolutePath());
            // The clip was moved, renamed or damaged since it was added.
            if (!src)
                return RunResult::CannotOpenClip(clip.AbsolutePath());
            movie->AppendMovieSegment(*src, 0, src->Duration());
            if (!run.Yield())
                return RunResult::Stopped();
        }
        return RunResult::Done();
    };
    const RunResult result = run.Piece(f.AbsolutePath(), qExporter, fill);
    if (run.Stopped())
        return;
    switch (result.What()) {
    case RunResult::Outcome::Done:
        if (Preferences::LoadBool("showInFinder"))
            f.Parent().Launch();
        break;
    case RunResult::Outcome::Stopped:
    // The fuse run catches no exception: one reaches the program's handler.
    case RunResult::Outcome::Unknown:
        break;
    case RunResult::Outcome::CannotCreate:
        ui::MsgBox("Error: Could not create movie file. Check folder permissions and try again.");
        break;
    case RunResult::Outcome::CannotOpenClip:
        ui::MsgBox("Error: Could not open the clip " + ui::FolderItem(result.File()).Name() +
                   ". Check that the file is still there and try again.");
        break;
    case RunResult::Outcome::ExportFailed:
        ShowExportFailure(result.Failure());
        break;
    }
}
