// The program's file-open dialog: Qt's own (not the desktop's) file dialog with a preview of the
// selected JPEG beside its list, so that the user sees which photo a name stands for.
#pragma once

#include <QFileDialog>
#include <QString>

class QLabel;

namespace lumivo::app {

class TPreviewFileDialog : public QFileDialog {
    Q_OBJECT
public:
    // The preview's box; pictures are decoded straight to this size.
    static constexpr int PreviewWidth = 200, PreviewHeight = 150;

    TPreviewFileDialog(QWidget* parent, const QString& title, const QString& filter, const QString& folder);

    // The file shown in the preview; empty when none is.
    const QString& PreviewFile() const { return FPreviewFile; }

private:
    void ShowPreview(const QString& fileName);

    QLabel* FPreview = nullptr;
    QLabel* FPictureSize = nullptr;
    QString FPreviewFile;
};

}  // namespace lumivo::app
