// Pictures as the camera meant them to be seen: the stored pixels turned and mirrored as the
// file's Orientation tag says.
#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include "exif/model/exif_enums.h"

namespace lumivo::app {

// The Orientation of the file's main picture; toUndefined when it has none or its metadata
// cannot be read (the picture is then shown as stored).
TTiffOrientation PictureOrientation(const QString& fileName);

// Values 5 to 8 put the stored rows upright as columns.
bool SwapsSides(TTiffOrientation orientation);
// The size the stored picture has once turned.
QSize UprightSize(QSize stored, TTiffOrientation orientation);
// The stored picture turned and mirrored upright; unknown values leave it as stored.
QImage Upright(const QImage& stored, TTiffOrientation orientation);

}  // namespace lumivo::app
