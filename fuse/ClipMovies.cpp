#include "fuse/ClipMovies.h"

std::optional<QImage> ClipMovies::NewPicture(int width, int height)
{
    QImage picture(width, height, QImage::Format_ARGB32_Premultiplied);
    if (picture.isNull())
        return std::nullopt;
    picture.fill(Qt::white);
    return picture;
}
