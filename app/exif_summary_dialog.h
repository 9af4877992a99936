// The summary of a picture's Exif data: thirteen read-only fields and the embedded thumbnail.
#pragma once

#include <QDialog>
#include <QString>
#include <array>

#include "exif/model/exif_data.h"

namespace lumivo::app {

// The thirteen field texts in display order (Hersteller ... Farbdarstellung); all empty for null.
std::array<QString, 13> SummaryFieldTexts(TExifData* exifData);

class TExifSummaryDialog : public QDialog {
    Q_OBJECT
public:
    // Reads the container once, now; it is borrowed, not kept beyond the constructor's reading.
    TExifSummaryDialog(QWidget* parent, TExifData* exifData);
};

}  // namespace lumivo::app
