// What the window says after a run: the counts in its text, the failed files with their reasons,
// and the box that lists them, scrollable however many there are.
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTreeWidget>
#include <cerrno>

#include "app/file_list_dialog.h"
#include "app/run_report.h"
#include "widget_tests.h"

namespace lumivo::app::test {

namespace {

// Builds a result that counts as written: only its name and Ok are set, so it carries no error,
// failure kind or suspected swap.
TRestoreResult Written(const char* name) {
    TRestoreResult result;
    result.FileName = name;
    result.Ok = true;
    return result;
}

// Builds a failed result with the library's message in Error and nothing else set. With no Failure
// or SuspectedSwap, MakeRunReport shows that message as the note unchanged, as the last case of
// reasonsAreWordedForTheUser expects.
TRestoreResult Failed(const char* name, const char* error) {
    TRestoreResult result;
    result.FileName = name;
    result.Error = error;
    return result;
}

using TResults = std::vector<TRestoreResult>;
using TNotes = std::vector<TFileNote>;

}  // namespace

class TRunReportTest : public QObject {
    Q_OBJECT
private slots:
    // Each row gives the results of one run, the whole text the report should show, and the failed
    // files with their notes in the order of the results. The wording follows the counts: one
    // written file gives the singular "1 Datei wurde geschrieben", a single failure out of one
    // drops the counts for "Die Datei konnte nicht", and when nothing was written the written
    // sentence is left out, as in "2 von 2 Dateien konnten".
    void reportTexts_data() {
        QTest::addColumn<TResults>("results");
        QTest::addColumn<QString>("text");
        QTest::addColumn<TNotes>("failed");
        const QString success = QStringLiteral("Die EXIF-Daten wurden erfolgreich übernommen.\n");
        const QString failure = QStringLiteral("Beim Schreiben der EXIF-Daten sind Fehler aufgetreten!\n");
        QTest::newRow("one written") << TResults{Written("/f/a.jpg")}
                                     << success + "1 Datei wurde geschrieben." << TNotes{};
        QTest::newRow("three written")
            << TResults{Written("/f/a.jpg"), Written("/f/b.jpg"), Written("/f/c.jpg")}
            << success + "3 Dateien wurden geschrieben." << TNotes{};
        QTest::newRow("the only one failed")
            << TResults{Failed("/f/a.jpg", "broken")}
            << failure + "Die Datei konnte nicht geschrieben werden:" << TNotes{{"/f/a.jpg", "broken"}};
        QTest::newRow("one of three failed")
            << TResults{Written("/f/a.jpg"), Failed("/f/b.jpg", "broken"), Written("/f/c.jpg")}
            << failure + "2 Dateien wurden geschrieben. 1 von 3 Dateien konnte nicht geschrieben werden:"
            << TNotes{{"/f/b.jpg", "broken"}};
        // The failed list keeps the run's order, a before c, even with a written file between
        // them.
        QTest::newRow("two of three failed, in order")
            << TResults{Failed("/f/a.jpg", "first"), Written("/f/b.jpg"), Failed("/f/c.jpg", "second")}
            << failure + "1 Datei wurde geschrieben. 2 von 3 Dateien konnten nicht geschrieben werden:"
            << TNotes{{"/f/a.jpg", "first"}, {"/f/c.jpg", "second"}};
        QTest::newRow("all failed") << TResults{Failed("/f/a.jpg", "gone"), Failed("/f/b.jpg", "gone")}
                                    << failure + "2 von 2 Dateien konnten nicht geschrieben werden:"
                                    << TNotes{{"/f/a.jpg", "gone"}, {"/f/b.jpg", "gone"}};
        // The byte 0xE4 alone is not valid UTF-8, so the expected name goes through
        // QFile::decodeName, the same conversion the system's file names get, rather than a UTF-8
        // decoding.
        QTest::newRow("name not in UTF-8 kept as the system names it")
            << TResults{Failed("/f/\xE4.jpg", "gone")}
            << failure + "Die Datei konnte nicht geschrieben werden:"
            << TNotes{{QFile::decodeName(QByteArray("/f/\xE4.jpg")), "gone"}};
    }
    void reportTexts() {
        QFETCH(TResults, results);
        QFETCH(QString, text);
        QFETCH(TNotes, failed);
        const TRunReport report = MakeRunReport(results);
        QCOMPARE(report.Text, text);
        // Sizes are compared first because QCOMPARE returns from the test on a mismatch, so the
        // loop below only indexes within both lists.
        QCOMPARE(report.Failed.size(), failed.size());
        for (size_t i = 0; i < failed.size(); ++i) {
            QCOMPARE(report.Failed[i].FileName, failed[i].FileName);
            QCOMPARE(report.Failed[i].Note, failed[i].Note);
        }
    }

    // A file failure is worded in German from its kind, a refused swap names both files and what
    // was found, and the library's own reason is shown as it is.
    void reasonsAreWordedForTheUser() {
        // An Open failure with ENOENT is worded from its kind and errno, and the library message
        // set by Failed never appears. The note's tail comes from qt_error_string, so it follows
        // the system's language.
        TRestoreResult missing = Failed("/f/a.jpg", "library message");
        missing.Failure = {TFailureKind::Open, "/f/a.jpg", ENOENT};
        // A refused swap names the destination first and the source second. The found data reads
        // as Makernote for the true flag, then each listed tag, then the pair 41 and 5 as Exif
        // entries set against each other.
        TRestoreResult swapped = Failed("/f/orig.jpg", "DEST has camera metadata ...");
        swapped.Source = "/f/edit.jpg";
        swapped.SuspectedSwap = TCameraMetadataFound{true, {"Make", "Model"}, std::pair{41, 5}};
        const TRunReport report = MakeRunReport({missing, swapped, Failed("/f/c.jpg", "not a JPEG, PNG, WebP, TIFF, HEIF or AVIF file")});
        QCOMPARE(report.Failed.size(), size_t{3});
        QCOMPARE(report.Failed[0].Note,
                 QStringLiteral("Datei \"/f/a.jpg\" kann nicht geöffnet werden. ") + qt_error_string(ENOENT));
        QCOMPARE(report.Failed[1].Note,
                 QStringLiteral("\"/f/orig.jpg\" enthält Kameradaten, die \"/f/edit.jpg\" fehlen (Makernote, Make, "
                                "Model, 41 Exif-Einträge gegenüber 5); wurden Quelle und Ziel vertauscht?"));
        QCOMPARE(report.Failed[2].Note, QStringLiteral("not a JPEG, PNG, WebP, TIFF, HEIF or AVIF file"));
    }

    // Column 0 shows only the last part of each path, rot.jpg, with the full path in its tool tip,
    // and column 1 shows the reason. With the Error icon the title is expected as Fehlermeldung,
    // while the given text goes to the label named Text.
    void listNamesEachFileWithItsReason() {
        const TNotes files = {{"/fotos/rot.jpg", "Grund eins"}, {"/fotos/blau.jpg", "Grund zwei"}};
        TFileListDialog dialog(nullptr, TMessageIcon::Error, QStringLiteral("Beim Schreiben"), files);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Fehlermeldung"));
        QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("Text"))->text(), QStringLiteral("Beim Schreiben"));
        QVERIFY(!dialog.findChild<QLabel*>(QStringLiteral("Icon"))->pixmap().isNull());
        QTreeWidget* list = dialog.List();
        QCOMPARE(list->topLevelItemCount(), 2);
        QCOMPARE(list->headerItem()->text(0), QStringLiteral("Datei"));
        QCOMPARE(list->headerItem()->text(1), QStringLiteral("Grund"));
        for (int i = 0; i < 2; ++i) {
            QTreeWidgetItem* item = list->topLevelItem(i);
            QCOMPARE(item->toolTip(0), files[static_cast<size_t>(i)].FileName);
            QCOMPARE(item->text(1), files[static_cast<size_t>(i)].Note);
        }
        QCOMPARE(list->topLevelItem(0)->text(0), QStringLiteral("rot.jpg"));
        QCOMPARE(list->topLevelItem(1)->text(0), QStringLiteral("blau.jpg"));
        // Nothing in the list can be changed.
        QCOMPARE(list->editTriggers(), QAbstractItemView::NoEditTriggers);
    }

    // 500 files are numbered with four padded digits, so the last one is IMG_0499.jpg. The dialog
    // must stay under 600 pixels high and let its list scroll instead of growing with the count.
    void longListScrollsInsideTheScreen() {
        TNotes files;
        for (int i = 0; i < 500; ++i)
            files.push_back({QStringLiteral("/fotos/IMG_%1.jpg").arg(i, 4, 10, QLatin1Char('0')),
                             QStringLiteral("Grund %1").arg(i)});
        TFileListDialog dialog(nullptr, TMessageIcon::Error, QStringLiteral("Beim Schreiben"), files);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.List()->topLevelItemCount(), 500);
        QVERIFY(dialog.height() < 600);
        QVERIFY(dialog.List()->verticalScrollBar()->isVisible());
        QVERIFY(dialog.List()->verticalScrollBar()->maximum() > 0);
        // Scrolled to its end, the last file is there to read.
        dialog.List()->scrollToBottom();
        QTreeWidgetItem* last = dialog.List()->topLevelItem(499);
        // The last row counts as readable when its rectangle overlaps the list's visible area
        // after scrolling.
        QVERIFY(dialog.List()->viewport()->rect().intersects(dialog.List()->visualItemRect(last)));
        QCOMPARE(last->text(0), QStringLiteral("IMG_0499.jpg"));
    }

    // Keys travel as int in the data table and are cast back to Qt::Key for the click. Either key
    // must hide the shown dialog.
    void escapeAndEnterClose_data() {
        QTest::addColumn<int>("key");
        QTest::newRow("Escape") << static_cast<int>(Qt::Key_Escape);
        QTest::newRow("Enter") << static_cast<int>(Qt::Key_Return);
    }
    void escapeAndEnterClose() {
        QFETCH(int, key);
        TFileListDialog dialog(nullptr, TMessageIcon::Error, QStringLiteral("Beim Schreiben"),
                               {{"/f/a.jpg", "x"}});
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTest::keyClick(&dialog, static_cast<Qt::Key>(key));
        QVERIFY(!dialog.isVisible());
    }
};

// Runs every private slot of this class with QTest::qExec and the given arguments; zero means no
// test failed.
int RunRunReportTests(int argc, char** argv) {
    TRunReportTest test;
    return QTest::qExec(&test, argc, argv);
}

}  // namespace lumivo::app::test

Q_DECLARE_METATYPE(lumivo::app::test::TResults)
Q_DECLARE_METATYPE(lumivo::app::test::TNotes)

#include "run_report_test.moc"
