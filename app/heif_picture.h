// HEIF and AVIF pictures for the previews: Qt has no reader of its own for them here.
#pragma once

#include <QImage>
#include <QString>

namespace lumivo::app {

// The primary picture, decoded by libheif with its own turns and mirrors applied (so the Exif
// Orientation must not be applied again); a null image when the file is no HEIF or AVIF picture
// or cannot be decoded.
QImage ReadHEIFPicture(const QString& fileName);

}  // namespace lumivo::app
