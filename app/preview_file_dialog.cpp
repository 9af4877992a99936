#include "app/preview_file_dialog.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QVBoxLayout>
#include <QWidget>

#include "app/picture_orientation.h"

namespace lumivo::app {

TPreviewFileDialog::TPreviewFileDialog(QWidget* parent, const QString& title, const QString& filter,
                                       const QString& folder)
    : QFileDialog(parent, title, folder, filter) {
    // The preview pane needs Qt's own dialog: a desktop's native one cannot be extended.
    setOption(QFileDialog::DontUseNativeDialog, true);
    setAcceptMode(QFileDialog::AcceptOpen);

    auto* pane = new QWidget(this);
    pane->setObjectName("PreviewPane");
    auto* paneLayout = new QVBoxLayout(pane);
    paneLayout->setContentsMargins(8, 0, 0, 0);
    FPreview = new QLabel(pane);
    FPreview->setObjectName("Preview");
    FPreview->setFixedSize(PreviewWidth, PreviewHeight);
    FPreview->setAlignment(Qt::AlignCenter);
    FPreview->setStyleSheet("background-color: black;");
    FPictureSize = new QLabel(pane);
    FPictureSize->setObjectName("PreviewSize");
    FPictureSize->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    paneLayout->addWidget(FPreview);
    paneLayout->addWidget(FPictureSize);
    paneLayout->addStretch(1);

    // Qt's dialog lays itself out on a grid whose second row holds the folder list; the pane goes
    // to the right of it. Should that ever change, the pane goes below instead of being lost.
    if (auto* grid = qobject_cast<QGridLayout*>(layout())) {
        grid->addWidget(pane, 1, grid->columnCount(), 1, 1);
    } else if (layout() != nullptr) {
        layout()->addWidget(pane);
    }

    connect(this, &QFileDialog::currentChanged, this, &TPreviewFileDialog::ShowPreview);
    // A name typed into the dialog shows its picture too, as one chosen in the list does; a list of
    // quoted names is no one picture.
    if (auto* edit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
        connect(edit, &QLineEdit::textChanged, this, [this](const QString& text) {
            const QString name = text.trimmed();
            if (name.isEmpty() || name.startsWith('"')) {
                ShowPreview(QString());
                return;
            }
            const QString path = QDir(directory()).absoluteFilePath(name);
            if (QFileInfo(path).isFile()) ShowPreview(path);
        });
    }
    // Room for the list's columns beside the preview.
    resize(900, 520);
}

void TPreviewFileDialog::ShowPreview(const QString& fileName) {
    // Choosing in the list also fills in the name: one picture is decoded once.
    if (!fileName.isEmpty() && fileName == FPreviewFile) return;
    FPreview->clear();
    FPictureSize->clear();
    FPreviewFile.clear();
    if (!QFileInfo(fileName).isFile()) return;

    QImageReader reader(fileName);
    reader.setAutoTransform(false);
    const QSize stored = reader.size();
    if (!stored.isValid() || stored.isEmpty()) return;
    const TTiffOrientation orientation = PictureOrientation(fileName);
    // Decoding a photo of several thousand pixels whole for a 200-pixel preview would make every
    // move through the list wait; the JPEG decoder can scale while it decodes.
    const QSize box = UprightSize(QSize(PreviewWidth, PreviewHeight), orientation);
    reader.setScaledSize(stored.width() > box.width() || stored.height() > box.height()
                             ? stored.scaled(box, Qt::KeepAspectRatio)
                             : stored);
    const QImage picture = reader.read();
    if (picture.isNull()) return;
    FPreview->setPixmap(QPixmap::fromImage(Upright(picture, orientation)));
    // The size as the picture is seen, so that a portrait photo reads as one.
    const QSize size = UprightSize(stored, orientation);
    FPictureSize->setText(QString("%1 × %2").arg(size.width()).arg(size.height()));
    FPreviewFile = fileName;
}

}  // namespace lumivo::app
