#include "app/single_instance.h"

#include <QDir>
#include <QStandardPaths>

namespace lumivo::app {

TSingleInstanceGuard::TSingleInstanceGuard(const QString& folder) {
    QString dir = folder;
    if (dir.isEmpty()) {
        // The user's runtime folder when the session has one; otherwise a folder of the user's own
        // (asking Qt for the runtime folder then only draws a warning and a shared /tmp path).
        dir = qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")
                  ? QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)
                  : QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
        if (!dir.isEmpty()) QDir().mkpath(dir);
    }
    if (dir.isEmpty()) dir = QDir::tempPath();
    FFileName = QDir(dir).filePath("Lumivo.lock");
    FLock = std::make_unique<QLockFile>(FFileName);
    // A lock is stale only when its holder is gone. An age limit would hand the lock of an
    // instance that has been open for a while to a second one.
    FLock->setStaleLockTime(0);
}

TInstanceLock TSingleInstanceGuard::TryAcquire() {
    if (FHeld) return TInstanceLock::Acquired;
    if (FLock->tryLock(0)) {
        FHeld = true;
        return TInstanceLock::Acquired;
    }
    return FLock->error() == QLockFile::LockFailedError ? TInstanceLock::HeldElsewhere
                                                        : TInstanceLock::Unavailable;
}

}  // namespace lumivo::app
