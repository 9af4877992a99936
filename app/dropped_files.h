// Which files dragged onto the window it takes: the same ones its file dialogs let the user pick.
#pragma once

#include <QStringList>
#include <Qt>

class QMimeData;

namespace lumivo::app {

// The two file choices of the main window a drop can make.
enum class TDropTarget { Source, Destinations };

// The local files a drag carries when the target takes every one of them: exactly one acceptable
// .jpg file for the source, one or more acceptable destination files for the destinations (see
// restore_run.h). Empty when the drag is not taken; nothing of a drag is ever taken in part.
QStringList DroppedFiles(const QMimeData& data, TDropTarget target);

// The action a drop is taken with: a copy where the dragging program offers one, else a link. Never
// a move, which would tell the dragging program to delete its files; the program works on them
// where they are. Qt::IgnoreAction when neither is offered.
Qt::DropAction TakingAction(Qt::DropActions possible);

}  // namespace lumivo::app
