/*
 * Reads the toolkit's drop data. HasLocalFiles looks for any local file URL, and DragItemOf keeps
 * every URL's place, giving a non-local URL an empty path.
 */
#include "platform/ui/FileDrop.h"

#include <QMimeData>
#include <QUrl>

namespace ui {

bool HasLocalFiles(const QMimeData* mime)
{
    if (!mime || !mime->hasUrls())
        return false;
    for (const QUrl& u : mime->urls())
        if (u.isLocalFile())
            return true;
    return false;
}

DragItem DragItemOf(const QMimeData& mime)
{
    std::vector<std::string> paths;
    for (const QUrl& u : mime.urls())
        paths.push_back(u.isLocalFile() ? u.toLocalFile().toStdString() : std::string());
    return DragItem(std::move(paths));
}

}  // namespace ui
