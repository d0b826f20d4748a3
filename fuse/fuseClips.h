// The fuse window: collects movies, shows their thumbnails, names and
// totals, lets the user order and preview them, and joins them into one
// movie in the chosen export format.
//
// The clips live in `clips`; the list box only shows them and is rebuilt
// from the model after every change (UpdateMovieList). Everything runs on
// the event loop's thread; the long loops yield once per element, so other
// handlers may run in between.
#pragma once

#include "core/MyExporter.h"
#include "fuse/ClipList.h"
#include "platform/ui/FolderItem.h"
#include "platform/ui/SerialUpdate.h"
#include "platform/ui/Window.h"

#include <memory>
#include <string>
#include <vector>

namespace media {
class Movie;
class EditableMovie;
}
namespace ui {
class DragItem;
class Graphics;
}

class fuseClips : public ui::Window {
public:
    fuseClips();
    ~fuseClips() override;

    // The clips to fuse, in fuse order; made when the window opens.
    std::shared_ptr<ClipList> clips;

    // The window's exporter, opened for the chosen format while the list
    // holds a clip.
    MyExporter qExporter;

    // Adds each file as a clip, in the order given, and refreshes the list.
    void AddSplitFiles(const std::vector<ui::FolderItem>& files);
    // Joins every clip, in list order, into one movie exported in the
    // chosen format to a file the user names.
    void fuseMovie();
    // Brings the rows, the totals and the button states up to `clips`: the
    // rows from the first that no longer shows its clip are built again,
    // yielding after each. A change made while it yields makes it start
    // over, so what it shows at the end always describes the list; it
    // stops when the window closes.
    void UpdateMovieList();
    void deleteSelectedMovie();

    void Event_Open() override;
    void Event_Close() override;

private:
    ui::SerialUpdate listUpdate_;

    void totalClips_Open();
    void movieLength_Open();
    void estSize_Open();
    bool dropMovies_DragReorderRows(int newPosition, int parentRow);
    bool dropMovies_KeyDown(const std::string& key);
    void dropMovies_DoubleClick();
    bool dropMovies_CellTextPaint(ui::Graphics& g, int row, int column, int x, int y);
    bool dropMovies_CellBackgroundPaint(ui::Graphics& g, int row, int column);
    void dropMovies_Open();
    void dropMovies_DropObject(ui::DragItem& item, int action);
    void fuseButton_Action();
    void BevelButton1_Action();
    void BevelButton2_Action();
    void PushButton1_Action();
    void FormatPop_Change();
    void ExportSettings_Action();
    bool _FileClose_Action();

    // The first clip opened as a movie, the sample of the exporter's
    // settings dialog; null while the list is empty.
    std::shared_ptr<media::Movie> settingsMovie;
    // The movie made by the last fuse run.
    std::shared_ptr<media::EditableMovie> fusedMovie;
    // The frame rate of the total length's time code; never changed.
    int fps = 29;
};
