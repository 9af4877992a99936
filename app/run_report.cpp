/*
 * Turns the results of a restore run into a German summary and a list of the files that failed,
 * each with its reason, kept in the results' order. The first line says whether all went well.
 * Then come the number of files written and, on failure, a sentence counting the failures in
 * singular or plural.
 */
#include "app/run_report.h"

#include <QByteArray>
#include <QFile>

#include "app/failure_reason.h"

namespace lumivo::app {

namespace {

QString FilesWritten(qsizetype count) {
    return count == 1 ? QStringLiteral("1 Datei wurde geschrieben.")
                      : QStringLiteral("%1 Dateien wurden geschrieben.").arg(count);
}

QString FilesFailed(qsizetype failed, qsizetype total) {
    // A single destination needs no count.
    if (total == 1) return QStringLiteral("Die Datei konnte nicht geschrieben werden:");
    return failed == 1
               ? QStringLiteral("1 von %1 Dateien konnte nicht geschrieben werden:").arg(total)
               : QStringLiteral("%1 von %2 Dateien konnten nicht geschrieben werden:").arg(failed).arg(total);
}

}  // namespace

TRunReport MakeRunReport(const std::vector<TRestoreResult>& results) {
    TRunReport report;
    for (const TRestoreResult& result : results) {
        if (!result.Ok)
            report.Failed.push_back(
                {QFile::decodeName(QByteArray::fromStdString(result.FileName)), FailureReason(result)});
    }
    const auto total = static_cast<qsizetype>(results.size());
    const auto failed = static_cast<qsizetype>(report.Failed.size());
    if (failed == 0) {
        // An empty run still counts as a success and reads "0 Dateien wurden geschrieben."
        report.Text = QStringLiteral("Die EXIF-Daten wurden erfolgreich übernommen.\n") + FilesWritten(total);
    } else {
        report.Text = QStringLiteral("Beim Schreiben der EXIF-Daten sind Fehler aufgetreten!\n");
        // The written count appears only when some files were written. With 3 results and 1
        // failure, the text reads "2 Dateien wurden geschrieben. 1 von 3 Dateien konnte nicht
        // geschrieben werden:".
        if (failed < total) report.Text += FilesWritten(total - failed) + QLatin1Char(' ');
        report.Text += FilesFailed(failed, total);
    }
    return report;
}

}  // namespace lumivo::app
