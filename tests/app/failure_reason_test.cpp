// The desktop program words a failed destination in German from what failed, and shows the
// library's own reasons as they are.
#include <QTest>
#include <cerrno>

#include "app/failure_reason.h"

namespace lumivo::app::test {

namespace {

// Builds a failed result whose FileName differs from the failure's file, so an expected text only
// matches if the reason names Failure's file; Error carries the library's own message.
TRestoreResult Failed(TFailureKind kind, const std::string& file, int error, const std::string& message) {
    TRestoreResult result;
    result.FileName = "/photos/IMG_0042-edit.jpg";
    result.Error = message;
    result.Failure = {kind, file, error};
    return result;
}

}  // namespace

class TFailureReasonTest : public QObject {
    Q_OBJECT

private slots:
    // Each row expects the system's wording of the errno via qt_error_string, so the check holds
    // on any platform locale; e.g. Open with ENOENT gives the German sentence naming
    // "/photos/IMG_0042.jpg" followed by the system's "missing file" text.
    void WordsAFileFailureInGermanWithTheSystemsReason_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("expected");
        const QString file = QStringLiteral("/photos/IMG_0042.jpg");
        const QString missing = qt_error_string(ENOENT), busy = qt_error_string(EBUSY);
        QTest::newRow("open") << int(TFailureKind::Open) << file << ENOENT
                              << QStringLiteral("Datei \"%1\" kann nicht geöffnet werden. %2").arg(file, missing);
        QTest::newRow("create") << int(TFailureKind::Create) << file << EBUSY
                                << QStringLiteral("Datei \"%1\" kann nicht erstellt werden. %2").arg(file, busy);
        // Error 0 here: the expected sentence has no system reason appended.
        QTest::newRow("not regular")
            << int(TFailureKind::NotRegular) << file << 0
            << QStringLiteral("\"%1\" ist keine gewöhnliche Datei; nur gewöhnliche Dateien werden verwendet.")
                   .arg(file);
        // TempFile names the folder the temporary file would go in, not a picture file.
        QTest::newRow("temporary file")
            << int(TFailureKind::TempFile) << QStringLiteral("/photos") << ENOENT
            << QStringLiteral("Temporäre Datei in \"/photos\" kann nicht erstellt werden. %1").arg(missing);
        // With no file and error 0 the reason is a fixed text with neither path nor system reason.
        QTest::newRow("short read without a file") << int(TFailureKind::ShortRead) << QString() << 0
                                                   << QStringLiteral("Stream-Lesefehler");
        QTest::newRow("resize") << int(TFailureKind::Resize) << file << ENOENT
                                << QStringLiteral("Größe von \"%1\" kann nicht geändert werden. %2").arg(file, missing);
    }

    void WordsAFileFailureInGermanWithTheSystemsReason() {
        QFETCH(int, kind);
        QFETCH(QString, file);
        QFETCH(int, error);
        QFETCH(QString, expected);
        // The library's message is not what is shown; the reason is worded from the kind.
        const TRestoreResult result =
            Failed(static_cast<TFailureKind>(kind), file.toStdString(), error, "library message");
        QCOMPARE(FailureReason(result), expected);
    }

    void WordsEveryKindWithoutTheLibrarysMessage() {
        // Walks every kind from Open to InvalidPicture by number, so it counts on those kinds
        // lying next to each other in the enum; a failing kind is reported by its number.
        for (int kind = int(TFailureKind::Open); kind <= int(TFailureKind::InvalidPicture); ++kind) {
            const QString reason =
                FailureReason(Failed(static_cast<TFailureKind>(kind), "/photos/a.jpg", EACCES, "library message"));
            QVERIFY2(!reason.isEmpty() && !reason.contains(QStringLiteral("library message")),
                     qPrintable(QString::number(kind)));
        }
    }

    // For Other the library's message is shown verbatim, whatever its language.
    void ShowsTheLibrarysOwnReasonAsItIs() {
        QCOMPARE(FailureReason(Failed(TFailureKind::Other, "", 0, "not a JPEG, PNG, WebP, TIFF, HEIF or AVIF file")),
                 QStringLiteral("not a JPEG, PNG, WebP, TIFF, HEIF or AVIF file"));
        QCOMPARE(FailureReason(Failed(TFailureKind::Other, "", 0, "Größe unbekannt")),
                 QStringLiteral("Größe unbekannt"));
    }

    // A successful result yields an empty reason even though Failure is left at its default.
    void HasNoReasonForASuccess() {
        TRestoreResult result;
        result.Ok = true;
        QVERIFY(FailureReason(result).isEmpty());
    }
};

}  // namespace lumivo::app::test

// No widgets are needed, so the test runs under a core application without a display.
QTEST_GUILESS_MAIN(lumivo::app::test::TFailureReasonTest)
#include "failure_reason_test.moc"
