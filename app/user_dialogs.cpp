/*
 * Implements the program's dialogs with Qt widgets. The file choosers run a modal
 * TPreviewFileDialog and turn a cancel into an empty optional. Message boxes take both their icon
 * and their caption from the TMessageIcon they are given. Every method blocks in exec() until the
 * user closes the dialog.
 */
#include "app/user_dialogs.h"

#include <QMessageBox>

#include "app/file_list_dialog.h"
#include "app/preview_file_dialog.h"

namespace lumivo::app {

// Takes an int rather than the enum, so a value that is not one of the flags, such as 0 or 80,
// reaches the default branch and gets an empty caption.
QString MessageCaption(int iconFlag) {
    switch (iconFlag) {
        case static_cast<int>(TMessageIcon::Error):
            return QStringLiteral("Fehlermeldung");
        case static_cast<int>(TMessageIcon::Question):
            return QStringLiteral("Bestätigung");
        case static_cast<int>(TMessageIcon::Warning):
            return QStringLiteral("Hinweis");
        case static_cast<int>(TMessageIcon::Information):
            return QStringLiteral("Information");
        default:
            return {};
    }
}

std::optional<QString> TQtUserDialogs::ChooseFile(QWidget* parent, const QString& title,
                                                  const QString& filter, const QString& folder) {
    TPreviewFileDialog dialog(parent, title, filter, folder);
    dialog.setFileMode(QFileDialog::ExistingFile);
    // A cancelled dialog gives nullopt. So does an accepted one with nothing selected, which is
    // the check below.
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty()) return std::nullopt;
    // The ExistingFile mode allows only one file, so the first entry is the choice.
    return files.first();
}

// Unlike ChooseFile, an accepted dialog's list is returned as it stands, even when it is empty.
std::optional<QStringList> TQtUserDialogs::ChooseFiles(QWidget* parent, const QString& title,
                                                       const QString& filter, const QString& folder) {
    TPreviewFileDialog dialog(parent, title, filter, folder);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.selectedFiles();
}

void TQtUserDialogs::ShowMessage(QWidget* parent, const QString& text, TMessageIcon icon) {
    // NoIcon stays when the value matches none of the four cases.
    QMessageBox::Icon boxIcon = QMessageBox::NoIcon;
    switch (icon) {
        case TMessageIcon::Error:
            boxIcon = QMessageBox::Critical;
            break;
        case TMessageIcon::Question:
            boxIcon = QMessageBox::Question;
            break;
        case TMessageIcon::Warning:
            boxIcon = QMessageBox::Warning;
            break;
        case TMessageIcon::Information:
            boxIcon = QMessageBox::Information;
            break;
    }
    // The caption goes through the int flag, so Error looks up case 16.
    QMessageBox box(boxIcon, MessageCaption(static_cast<int>(icon)), text, QMessageBox::Ok, parent);
    box.setObjectName("MessageBox");
    box.exec();
}

void TQtUserDialogs::ShowFileList(QWidget* parent, const QString& text, const std::vector<TFileNote>& files,
                                  TMessageIcon icon) {
    TFileListDialog dialog(parent, icon, text, files);
    dialog.exec();
}

}  // namespace lumivo::app
