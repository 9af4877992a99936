// Keeps a second Lumivo of the same user from starting: a lock file in the user's runtime folder,
// held for the life of the process. The lock records its holder, so a lock left behind by a
// crashed or killed instance is recognised and taken over.
#pragma once

#include <QLockFile>
#include <QString>
#include <memory>

namespace lumivo::app {

inline constexpr const char* AlreadyRunningMessage = "Lumivo wurde bereits gestartet!";

enum class TInstanceLock {
    Acquired,
    // Another running instance holds the lock.
    HeldElsewhere,
    // The lock file cannot be made (no runtime folder, no rights); nothing is known.
    Unavailable
};

class TSingleInstanceGuard {
public:
    // The lock file in folder; an empty folder means the user's runtime folder.
    explicit TSingleInstanceGuard(const QString& folder = {});

    // Acquired also when this guard holds the lock already.
    TInstanceLock TryAcquire();
    const QString& LockFileName() const { return FFileName; }

private:
    QString FFileName;
    std::unique_ptr<QLockFile> FLock;
    bool FHeld = false;
};

}  // namespace lumivo::app
