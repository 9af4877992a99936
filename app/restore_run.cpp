/*
 * Decides which file names the desktop program takes, and runs the restore engine for one source
 * and many destinations on a worker thread owned by TRestoreRun. Start checks each destination on
 * the calling thread and then hands copies of everything to the worker. The worker reports
 * progress, puts suspected-swap questions and delivers its results only through calls queued back
 * to this object's thread. There Complete joins the worker and emits Finished. FAnswerLock and
 * FAnswered guard the one shared handoff: a swap answer, or FClosing set by the destructor.
 */
#include "app/restore_run.h"

#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QMetaObject>
#include <QWidget>
#include <algorithm>
#include <exception>
#include <optional>
#include <utility>

#include "app/failure_reason.h"
#include "app/user_dialogs.h"

namespace lumivo::app {

namespace {

// The name part's extension from its last '.', letters A to Z lower-cased; empty for none.
QString FoldedExtension(const QString& fileName) {
    const QString name = QFileInfo(fileName).fileName();
    const qsizetype dot = name.lastIndexOf('.');
    // A name with no dot has no extension, and the empty result matches nothing. A hidden name
    // such as ".jpg" has its dot at index 0 and still counts.
    if (dot < 0) return {};
    QString extension = name.mid(dot);
    for (QChar& c : extension) {
        // Only ASCII letters are folded, so "BILD.JPG" gives ".jpg" and any other letter stays as
        // it is.
        if (c >= QChar('A') && c <= QChar('Z')) c = QChar(c.unicode() + ('a' - 'A'));
    }
    return extension;
}

}  // namespace

const QStringList DestinationExtensions = {".jpg",  ".png",  ".webp", ".tif",
                                           ".tiff", ".heic", ".heif", ".avif"};

bool HasJpgExtension(const QString& fileName) {
    return FoldedExtension(fileName) == QLatin1String(".jpg");
}

bool IsAcceptableJpgFile(const QString& fileName) {
    return !fileName.isEmpty() && QFileInfo(fileName).isFile() && HasJpgExtension(fileName);
}

bool HasDestinationExtension(const QString& fileName) {
    const QString extension = FoldedExtension(fileName);
    return !extension.isEmpty() && DestinationExtensions.contains(extension);
}

bool IsAcceptableDestinationFile(const QString& fileName) {
    return !fileName.isEmpty() && QFileInfo(fileName).isFile() && HasDestinationExtension(fileName);
}

QString NotADestinationText() {
    QStringList named;
    // Each extension gets a hyphen, and the last is split off to follow "oder", giving "Keine
    // vorhandene .jpg-, .png-, .webp-, .tif-, .tiff-, .heic-, .heif- oder .avif-Datei".
    for (const QString& extension : DestinationExtensions) named << extension + QLatin1Char('-');
    const QString last = named.takeLast();
    return QStringLiteral("Keine vorhandene %1 oder %2Datei").arg(named.join(QStringLiteral(", ")), last);
}

QString SwapQuestionText(const TSuspectedSwap& suspected) {
    QStringList found;
    if (suspected.Found.MakerNote) found << QStringLiteral("Herstellerdaten (Maker Note)");
    for (const std::string& tag : suspected.Found.Tags) found << QString::fromStdString(tag);
    if (suspected.Found.Entries) {
        found << QStringLiteral("%1 Exif-Einträge gegenüber %2")
                     .arg(suspected.Found.Entries->first)
                     .arg(suspected.Found.Entries->second);
    }
    const QString source = QFile::decodeName(QByteArray::fromStdString(suspected.Source));
    const QString destination = QFile::decodeName(QByteArray::fromStdString(suspected.Destination));
    // QString::arg with several strings replaces every occurrence of a marker, so the destination
    // is named in both places where %1 stands.
    return QStringLiteral("Die Zieldatei \"%1\" enthält Kameradaten, die der Quelldatei \"%2\" fehlen (%3).\n\n"
                          "Wurden Quell- und Zieldatei vertauscht? Beim Schreiben gingen diese Daten der "
                          "Zieldatei verloren.\n\nTrotzdem in \"%1\" schreiben?")
        .arg(destination, source, found.join(QStringLiteral(", ")));
}

TRestoreRun::TRestoreRun(QObject* parent) : QObject(parent) {
    // Runs on this object's thread. The box sits over the parent when that parent is a widget. No
    // is both the default and the escape button, so Enter or Esc leaves the destination unwritten.
    FSwapQuestion = [this](const TSuspectedSwap& suspected) {
        QMessageBox box(QMessageBox::Question, MessageCaption(static_cast<int>(TMessageIcon::Question)),
                        SwapQuestionText(suspected), QMessageBox::Yes | QMessageBox::No,
                        qobject_cast<QWidget*>(this->parent()));
        box.setDefaultButton(QMessageBox::No);
        box.setEscapeButton(QMessageBox::No);
        return box.exec() == QMessageBox::Yes;
    };
}

// The queued question needs this thread's event loop, which is blocked here. Without FClosing and
// the wake, a worker waiting in AskAboutSwap would never return and the join would hang.
TRestoreRun::~TRestoreRun() {
    {
        // A question still waiting is answered no: the file is left as it is.
        std::lock_guard guard(FAnswerLock);
        FClosing = true;
    }
    FAnswered.notify_all();
    if (FThread.joinable()) FThread.join();
}

bool TRestoreRun::AskAboutSwap(const TSuspectedSwap& suspected) {
    // Shared with the queued call, which may outlive this wait when the object goes first.
    auto answer = std::make_shared<std::optional<bool>>();
    QMetaObject::invokeMethod(
        this,
        [this, answer, suspected] {
            // With no question set, the answer is no.
            const bool yes = FSwapQuestion && FSwapQuestion(suspected);
            {
                std::lock_guard guard(FAnswerLock);
                *answer = yes;
            }
            FAnswered.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock lock(FAnswerLock);
    FAnswered.wait(lock, [&] { return answer->has_value() || FClosing; });
    // When FClosing woke the wait and no answer had come, the answer is no.
    return answer->value_or(false);
}

// Counts every result of the last finished run whose Ok is false, refused destinations included.
int TRestoreRun::Failures() const {
    return static_cast<int>(std::count_if(FResults.begin(), FResults.end(),
                                          [](const TRestoreResult& result) { return !result.Ok; }));
}

void TRestoreRun::Start(const QString& source, const QStringList& destinations, unsigned jobs) {
    if (FRunning) return;
    // Assigning to a joinable std::thread terminates the program, so any thread left over is
    // joined first.
    if (FThread.joinable()) FThread.join();
    FRunning = true;
    FResults.clear();
    FRunError.clear();

    // The thread gets copies of everything it needs and reaches this object only through queued
    // calls; the destructor joins it before the object goes, so they never land on a dead one.
    const int total = static_cast<int>(destinations.size());
    // One result per destination, in the order given, each with its encoded name. Refused
    // destinations get their error here and never reach the engine.
    std::vector<TRestoreResult> results(static_cast<size_t>(destinations.size()));
    std::vector<std::string> accepted;
    std::vector<size_t> acceptedIndex;
    std::vector<QString> refused;
    for (qsizetype i = 0; i < destinations.size(); ++i) {
        const auto index = static_cast<size_t>(i);
        results[index].FileName = QFile::encodeName(destinations[i]).toStdString();
        if (IsAcceptableDestinationFile(destinations[i])) {
            accepted.push_back(results[index].FileName);
            // acceptedIndex maps the engine's i-th result back to its place among all
            // destinations. With a.txt, b.jpg and c.png, accepted holds b and c, and acceptedIndex
            // holds 1 and 2.
            acceptedIndex.push_back(index);
        } else {
            results[index].Error = NotADestinationText().toStdString();
            refused.push_back(destinations[i]);
        }
    }

    FThread = std::thread([this, sourceName = QFile::encodeName(source).toStdString(), total, jobs,
                           results = std::move(results), accepted = std::move(accepted),
                           acceptedIndex = std::move(acceptedIndex), refused = std::move(refused)]() mutable {
        // Only the signal emission is queued, so Progress is emitted on this object's thread and
        // never on the worker.
        auto post = [this](int done, int count, const QString& name, bool ok) {
            QMetaObject::invokeMethod(
                this, [this, done, count, name, ok] { emit Progress(done, count, name, ok); },
                Qt::QueuedConnection);
        };
        // Refused names count as finished first, so the progress still runs 1 ... N in turn.
        int done = 0;
        for (const QString& name : refused) post(++done, total, name, false);
        const int refusedCount = done;

        QString error;
        // Why the source could not be used, for every destination it was to serve.
        TRestoreResult unused;
        if (!accepted.empty()) {
            TRestoreOptions options;
            options.Jobs = jobs;
            options.Orientation = TOrientationPolicy::Auto;
            options.CarryIPTC = true;
            options.OnSuspectedSwap = [this](const TSuspectedSwap& suspected) { return AskAboutSwap(suspected); };
            // The engine's count is offset by the refused destinations. With 2 refused out of 5,
            // the engine's first finished file is reported as 3 of 5. The engine's own total is
            // ignored in favour of total.
            options.OnProgress = [&post, refusedCount, total](size_t finished, size_t,
                                                              const TRestoreResult& result) {
                post(refusedCount + static_cast<int>(finished), total,
                     QFile::decodeName(QByteArray::fromStdString(result.FileName)), result.Ok);
            };
            try {
                std::vector<TRestoreResult> restored = RestoreMetadata(sourceName, accepted, options);
                // Stops at the shorter list, so if the engine returns fewer results, the remaining
                // slots keep what was set above.
                for (size_t i = 0; i < restored.size() && i < acceptedIndex.size(); ++i)
                    results[acceptedIndex[i]] = std::move(restored[i]);
            } catch (const std::exception& e) {
                unused.Error = e.what();
                // An exception means the source could not be used at all: its message and kind are
                // kept once in unused.
                unused.Failure = FailureOf(e);
                error = FailureReason(unused);
            } catch (...) {
                error = QStringLiteral("unknown error");
                unused.Error = error.toStdString();
            }
            if (!error.isEmpty()) {
                // Every accepted destination gets the same error and failure kind, so each still
                // has a reason in the report. Refused ones keep their own.
                for (size_t index : acceptedIndex) {
                    results[index].Error = unused.Error;
                    results[index].Failure = unused.Failure;
                }
            }
        }
        // results and error are copied into the queued call. This is the thread's last step, so
        // the join in Complete waits at most for the lambda to return.
        QMetaObject::invokeMethod(
            this, [this, results, error] { Complete(results, error); }, Qt::QueuedConnection);
    });
}

void TRestoreRun::Complete(const std::vector<TRestoreResult>& results, const QString& error) {
    if (FThread.joinable()) FThread.join();
    FResults = results;
    FRunError = error;
    // FRunning is cleared before Finished is emitted, so a Finished handler may start the next run
    // straight away.
    FRunning = false;
    emit Finished();
}

}  // namespace lumivo::app
