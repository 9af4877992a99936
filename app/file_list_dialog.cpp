/*
 * Shows a message box with a file list: the style's icon, wrapped selectable text, a two-column
 * list of file names and notes, and one OK button, all set in box layouts. The window caption
 * comes from the icon through MessageCaption, as a message box's does. The list is tall enough for
 * three to twelve rows and scrolls beyond that. The dialog is at least 560 pixels wide. List()
 * gives callers the tree widget.
 */
#include "app/file_list_dialog.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace lumivo::app {

namespace {

// Enough rows to see at once; more scroll.
constexpr int ShownRows = 12;

// Picks the style's standard icon for the kind; a value outside the enum gives a null icon.
QIcon StandardIcon(const QStyle& style, TMessageIcon icon) {
    switch (icon) {
        case TMessageIcon::Error:
            return style.standardIcon(QStyle::SP_MessageBoxCritical);
        case TMessageIcon::Question:
            return style.standardIcon(QStyle::SP_MessageBoxQuestion);
        case TMessageIcon::Warning:
            return style.standardIcon(QStyle::SP_MessageBoxWarning);
        case TMessageIcon::Information:
            return style.standardIcon(QStyle::SP_MessageBoxInformation);
    }
    return {};
}

}  // namespace

TFileListDialog::TFileListDialog(QWidget* parent, TMessageIcon icon, const QString& text,
                                 const std::vector<TFileNote>& files)
    : QDialog(parent) {
    setObjectName(QStringLiteral("FileListDialog"));
    setWindowTitle(MessageCaption(static_cast<int>(icon)));

    auto* iconLabel = new QLabel(this);
    iconLabel->setObjectName(QStringLiteral("Icon"));
    // Uses the style's message-box icon size, so the icon matches a QMessageBox's.
    const int iconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    iconLabel->setPixmap(StandardIcon(*style(), icon).pixmap(iconSize, iconSize));
    iconLabel->setAlignment(Qt::AlignTop);
    auto* textLabel = new QLabel(text, this);
    textLabel->setObjectName(QStringLiteral("Text"));
    textLabel->setWordWrap(true);
    textLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);

    FList = new QTreeWidget(this);
    FList->setObjectName(QStringLiteral("Files"));
    FList->setColumnCount(2);
    FList->setHeaderLabels({QStringLiteral("Datei"), QStringLiteral("Grund")});
    FList->setRootIsDecorated(false);
    FList->setUniformRowHeights(true);
    FList->setAlternatingRowColors(true);
    FList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Rows can be selected, several at a time, but never edited.
    FList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (const TFileNote& file : files) {
        // Chosen in one dialog, the files share a folder: the name tells them apart, the tip where.
        auto* item = new QTreeWidgetItem(FList, {QFileInfo(file.FileName).fileName(), file.Note});
        item->setToolTip(0, file.FileName);
        item->setToolTip(1, file.Note);
    }
    // The name column fits its longest name, and the note column takes the rest of the width.
    FList->resizeColumnToContents(0);
    FList->header()->setStretchLastSection(true);
    // With no files, sizeHintForRow(0) returns -1, and the font-based height is used instead.
    const int rowHeight = std::max(FList->fontMetrics().height() + 6, FList->sizeHintForRow(0));
    // The visible rows are the file count clamped to 3..12: one file reserves 3 rows, 50 files
    // reserve 12. The header and both frame edges are added.
    FList->setMinimumHeight(FList->header()->sizeHint().height() +
                            rowHeight *
                                std::min<int>(ShownRows, std::max<int>(3, static_cast<int>(files.size()))) +
                            2 * FList->frameWidth());

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    ok->setObjectName(QStringLiteral("Button_OK"));
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* top = new QHBoxLayout;
    top->addWidget(iconLabel);
    top->addWidget(textLabel, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(FList, 1);
    layout->addWidget(buttons);
    // Keeps the layout's preferred height but never goes narrower than 560 pixels, so the notes
    // column gets room.
    resize(std::max(560, sizeHint().width()), sizeHint().height());
    ok->setFocus();
}

}  // namespace lumivo::app
