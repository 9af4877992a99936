// The restore run of the desktop program: the restore engine on a thread of its own, so that the
// window stays responsive, with its progress handed to the user-interface thread.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "exif/restore/restore_engine.h"

namespace lumivo::app {

// The name part's extension (from its last '.', letters A to Z lower-cased) is ".jpg".
bool HasJpgExtension(const QString& fileName);
// An existing regular file (a symbolic link is followed) with a ".jpg" extension: the files the
// program reads from.
bool IsAcceptableJpgFile(const QString& fileName);

// The extensions of the pictures the program writes into, in the order they are offered.
extern const QStringList DestinationExtensions;
// The name part's extension (as for HasJpgExtension) is one of DestinationExtensions.
bool HasDestinationExtension(const QString& fileName);
// An existing regular file (a symbolic link is followed) with one of DestinationExtensions.
bool IsAcceptableDestinationFile(const QString& fileName);
// Why a destination is not taken: "Keine vorhandene .jpg-, .png-, ... oder .avif-Datei".
QString NotADestinationText();

// Asked on the user-interface thread whether a destination that holds camera metadata its source
// lacks is to be written all the same; true writes it.
using TSwapQuestion = std::function<bool(const TSuspectedSwap& suspected)>;

// The German question about a suspected swap, naming both files and what was found.
QString SwapQuestionText(const TSuspectedSwap& suspected);

// Restores as lumivo-cli does by default: the source's IPTC datasets are carried, and a picture
// an editor turned upright gets Orientation 1 (TOrientationPolicy::Auto), so that it does not
// show sideways.
class TRestoreRun : public QObject {
    Q_OBJECT
public:
    // Suspected swaps are asked about in a message box over parent's window (answer yes or no,
    // no being the default).
    explicit TRestoreRun(QObject* parent = nullptr);
    // Waits for a run still going on: the engine leaves each file whole or untouched, so it is
    // not cut short.
    ~TRestoreRun() override;

    // Restores the source's metadata into every destination on a new thread with jobs workers.
    // Destinations that are not acceptable .jpg files fail at once, untouched. Progress and
    // Finished come on the thread that owns this object. Nothing happens while a run is going on.
    void Start(const QString& source, const QStringList& destinations, unsigned jobs);
    bool Running() const { return FRunning; }

    // Of the last finished run, one per destination in the order given.
    const std::vector<TRestoreResult>& Results() const { return FResults; }
    // Why the last run did not touch any file (the source could not be used); empty otherwise.
    const QString& RunError() const { return FRunError; }
    int Failures() const;
    // Replaces the message box that asks about a suspected swap (for the tests).
    void SetSwapQuestion(TSwapQuestion question) { FSwapQuestion = std::move(question); }

signals:
    // done of total destinations have finished; fileName is the one that just did.
    void Progress(int done, int total, const QString& fileName, bool ok);
    void Finished();

private:
    void Complete(const std::vector<TRestoreResult>& results, const QString& error);
    // On the run's thread: the question put to the user-interface thread, waited for; no once
    // this object is going away.
    bool AskAboutSwap(const TSuspectedSwap& suspected);

    TSwapQuestion FSwapQuestion;
    std::mutex FAnswerLock;
    std::condition_variable FAnswered;
    bool FClosing = false;
    std::thread FThread;
    bool FRunning = false;
    std::vector<TRestoreResult> FResults;
    QString FRunError;
};

}  // namespace lumivo::app
