/*
 * Turns a restore result into one German sentence for the user. A destination that succeeded gets
 * no text. A suspected source and destination swap is worded from the camera metadata found. Any
 * other failure is worded from its kind and its file name (decoded from the system's byte
 * encoding), with the system's reason added where there is an error code. A kind with no wording
 * of its own falls back to the library's message as it is.
 */
#include "app/failure_reason.h"

#include <QFile>

namespace lumivo::app {

namespace {

// " Datei oder Verzeichnis nicht gefunden", after the sentence, as the system words it in the
// user's language; nothing where the system gave no reason.
QString Reason(int error) {
    // An error code of 0 means the system gave no reason, so nothing is added; any other code is
    // worded by qt_error_string.
    return error != 0 ? QStringLiteral(" ") + qt_error_string(error) : QString();
}

// The destination holds camera metadata its source lacks: most likely the user chose the original
// as the destination.
QString SwapReason(const TRestoreResult& result, const TCameraMetadataFound& found) {
    // E.g. a MakerNote and Entries {40, 12} give "Makernote, 40 Exif-Einträge gegenüber 12".
    QStringList what;
    if (found.MakerNote) what << QStringLiteral("Makernote");
    for (const std::string& tag : found.Tags) what << QString::fromStdString(tag);
    if (found.Entries)
        what << QStringLiteral("%1 Exif-Einträge gegenüber %2").arg(found.Entries->first).arg(found.Entries->second);
    return QStringLiteral("\"%1\" enthält Kameradaten, die \"%2\" fehlen (%3); wurden Quelle und Ziel "
                          "vertauscht?")
        .arg(QFile::decodeName(QByteArray::fromStdString(result.FileName)),
             QFile::decodeName(QByteArray::fromStdString(result.Source)), what.join(QStringLiteral(", ")));
}

}  // namespace

QString FailureReason(const TRestoreResult& result) {
    if (result.Ok) return {};
    // Checked before the failure kind, so a suspected swap is always worded as such.
    if (result.SuspectedSwap) return SwapReason(result, *result.SuspectedSwap);
    const TFailure& failure = result.Failure;
    const QString file = QFile::decodeName(QByteArray::fromStdString(failure.FileName));
    const QString reason = Reason(failure.ErrorCode);
    switch (failure.Kind) {
        case TFailureKind::Open:
            return QStringLiteral("Datei \"%1\" kann nicht geöffnet werden.").arg(file) + reason;
        case TFailureKind::Create:
            return QStringLiteral("Datei \"%1\" kann nicht erstellt werden.").arg(file) + reason;
        case TFailureKind::NotRegular:
            return QStringLiteral("\"%1\" ist keine gewöhnliche Datei; nur gewöhnliche Dateien werden verwendet.")
                .arg(file);
        case TFailureKind::TempFile:
            return QStringLiteral("Temporäre Datei in \"%1\" kann nicht erstellt werden.").arg(file) + reason;
        case TFailureKind::Read:
            return QStringLiteral("Datei \"%1\" kann nicht gelesen werden.").arg(file) + reason;
        case TFailureKind::Write:
            return QStringLiteral("In die Datei \"%1\" kann nicht geschrieben werden.").arg(file) + reason;
        // An empty file name means a stream rather than a file, which gets a generic wording;
        // neither variant adds a system reason.
        case TFailureKind::ShortRead:
            return file.isEmpty() ? QStringLiteral("Stream-Lesefehler")
                                  : QStringLiteral("Datei \"%1\" endet vorzeitig.").arg(file);
        case TFailureKind::ShortWrite:
            return file.isEmpty() ? QStringLiteral("Stream-Schreibfehler")
                                  : QStringLiteral("Datei \"%1\" nimmt nicht alle Daten auf.").arg(file);
        case TFailureKind::Resize:
            return QStringLiteral("Größe von \"%1\" kann nicht geändert werden.").arg(file) + reason;
        case TFailureKind::Stat:
            return QStringLiteral("Größe von \"%1\" kann nicht ermittelt werden.").arg(file) + reason;
        case TFailureKind::Sync:
            return QStringLiteral("Datei \"%1\" kann nicht auf den Datenträger geschrieben werden.").arg(file) +
                   reason;
        case TFailureKind::Rename:
            return QStringLiteral("Datei \"%1\" kann nicht umbenannt werden.").arg(file) + reason;
        case TFailureKind::Unmark:
            return QStringLiteral("Markierung der temporären Datei \"%1\" kann nicht entfernt werden.").arg(file) +
                   reason;
        // These two kinds name no file and add no reason.
        case TFailureKind::BadPosition:
            return QStringLiteral("Ungültige Stream-Position");
        case TFailureKind::InvalidPicture:
            return QStringLiteral("JPEG-Bild ist ungültig");
        // Other, and any kind value the switch does not list, falls through to the library's
        // message.
        case TFailureKind::Other:
            break;
    }
    return QString::fromStdString(result.Error);
}

}  // namespace lumivo::app
