// A message box whose text is followed by a list of files, each with a note (why it failed): a
// run over hundreds of files can fail for many, and a plain box would grow past the screen.
#pragma once

#include <QDialog>
#include <vector>

#include "app/user_dialogs.h"

class QTreeWidget;

namespace lumivo::app {

class TFileListDialog : public QDialog {
    Q_OBJECT
public:
    // The caption follows from the icon, as a message box's does.
    TFileListDialog(QWidget* parent, TMessageIcon icon, const QString& text,
                    const std::vector<TFileNote>& files);

    QTreeWidget* List() const { return FList; }

private:
    QTreeWidget* FList = nullptr;
};

}  // namespace lumivo::app
