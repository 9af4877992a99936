#include "app/picture_orientation.h"

#include <QFile>
#include <QTransform>

#include "exif/model/exif_data.h"

namespace lumivo::app {

TTiffOrientation PictureOrientation(const QString& fileName) {
    try {
        TExifData data;
        if (!data.LoadFromGraphic(QFile::encodeName(fileName).toStdString())) return toUndefined;
        return data.Orientation();
    } catch (...) {
        // Metadata that cannot be read is no reason not to show the picture.
        return toUndefined;
    }
}

bool SwapsSides(TTiffOrientation orientation) {
    return orientation >= toLeftTop && orientation <= toLeftBottom;
}

QSize UprightSize(QSize stored, TTiffOrientation orientation) {
    return SwapsSides(orientation) ? stored.transposed() : stored;
}

QImage Upright(const QImage& stored, TTiffOrientation orientation) {
    // Quarter turns and mirrors only: each pixel lands on exactly one place, nothing is resampled.
    const QTransform clockwise = QTransform().rotate(90);
    switch (orientation) {
        case toTopRight:
            return stored.mirrored(true, false);
        case toBottomRight:
            return stored.mirrored(true, true);
        case toBottomLeft:
            return stored.mirrored(false, true);
        case toLeftTop:
            return stored.transformed(clockwise).mirrored(true, false);
        case toRightTop:
            return stored.transformed(clockwise);
        case toRightBottom:
            return stored.transformed(clockwise).mirrored(false, true);
        case toLeftBottom:
            return stored.transformed(QTransform().rotate(270));
        default:
            return stored;
    }
}

}  // namespace lumivo::app
