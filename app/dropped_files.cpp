#include "app/dropped_files.h"

#include <QDir>
#include <QMimeData>
#include <QUrl>

#include "app/restore_run.h"

namespace lumivo::app {

namespace {

// The file a URL names on this machine; empty for anything else. A file URL naming a host is a
// share elsewhere, which Qt would turn into a "//host/path" that Linux reads as a local path.
QString LocalFileOf(QUrl url) {
    if (!url.isLocalFile()) return {};
    if (url.host() == QLatin1String("localhost")) url.setHost(QString());
    if (!url.host().isEmpty()) return {};
    const QString file = url.toLocalFile();
    // A relative one would be looked up in whatever folder the program was started from.
    return QDir::isAbsolutePath(file) ? file : QString();
}

}  // namespace

QStringList DroppedFiles(const QMimeData& data, TDropTarget target) {
    if (!data.hasUrls()) return {};
    const QList<QUrl> urls = data.urls();
    if (urls.isEmpty() || (target == TDropTarget::Source && urls.size() != 1)) return {};
    QStringList files;
    files.reserve(urls.size());
    for (const QUrl& url : urls) {
        const QString file = LocalFileOf(url);
        const bool acceptable =
            target == TDropTarget::Source ? IsAcceptableJpgFile(file) : IsAcceptableDestinationFile(file);
        if (!acceptable) return {};
        files << file;
    }
    return files;
}

Qt::DropAction TakingAction(Qt::DropActions possible) {
    if (possible.testFlag(Qt::CopyAction)) return Qt::CopyAction;
    if (possible.testFlag(Qt::LinkAction)) return Qt::LinkAction;
    return Qt::IgnoreAction;
}

}  // namespace lumivo::app
