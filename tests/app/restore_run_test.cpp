// The desktop program's restore run: the same engine and behaviour as lumivo-cli's defaults (IPTC
// carried, upright exports written upright), and the question about a suspected swap asked on the
// user-interface thread before the file is touched.
#include "app/restore_run.h"

#include <QApplication>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <vector>

#include "exif/iptc/iptc_data.h"
#include "exif/model/exif_data.h"
#include "exif/tiff/tag_ids.h"
#include "restore/picture_fixtures.h"
#include "support/exiv2_iptc.h"
#include "support/test_support.h"

namespace lumivo::app::test {
namespace {

namespace fs = std::filesystem;
using lumivo::test::Bytes;

// Restores of pictures made with libjpeg and the sanitizers take a while on a busy machine.
constexpr int RunTimeoutMs = 120000;

using ::lumivo::test::Corpus;

QString Name(const fs::path& file) {
    return QFile::decodeName(QByteArray::fromStdString(file.string()));
}

// Runs and waits for the end.
void RunToTheEnd(TRestoreRun& run, const fs::path& source, const fs::path& destination) {
    QSignalSpy finished(&run, &TRestoreRun::Finished);
    run.Start(Name(source), QStringList{Name(destination)}, 1);
    QVERIFY(finished.wait(RunTimeoutMs));
}

// An original from a Canon camera and, as the source of a swapped restore, its edit with a few
// entries of the editor's own.
struct TSwapped {
    fs::path Original, Edit;
};

TSwapped MakeSwapped(const QTemporaryDir& dir) {
    TSwapped files{fs::path(dir.path().toStdString()) / "IMG_1.jpg", fs::path(dir.path().toStdString()) / "edit.jpg"};
    fs::copy_file(Corpus("jpeg/Canon_DIGITAL_IXUS_400.jpg"), files.Original);
    lumivo::test::WriteFile(files.Edit, lumivo::test::EditedCopy(files.Original));
    TExifData editors;
    editors.GetSection(esGeneral).SetStringValue(ttSoftware, "Some Editor 1.0");
    editors.SaveToGraphic(files.Edit.string());
    return files;
}

}  // namespace

class TRestoreRunTest : public QObject {
    Q_OBJECT

private slots:
    void carriesIPTCAndWritesUprightForAnUprightExport() {
        QTemporaryDir dir;
        const fs::path folder = dir.path().toStdString();
        // landscape_6.jpg: 450 x 600 pixels stored with Orientation 6, and IPTC data of its own.
        const fs::path source = folder / "source.jpg", edit = folder / "upright.jpg";
        fs::copy_file(Corpus("jpeg/landscape_6.jpg"), source);
        TIPTCData iptc;
        iptc.ApplicationSection().Append(25)->WriteString("Berg");
        iptc.SaveToGraphic(source.string());
        lumivo::test::WriteFile(edit, lumivo::test::EditedCopy(source, true));

        TRestoreRun run;
        RunToTheEnd(run, source, edit);

        QCOMPARE(run.Failures(), 0);
        QCOMPARE(run.Results()[0].Orientation, std::optional<int>(1));
        TExifData restored;
        QVERIFY(restored.LoadFromGraphic(edit.string()));
        QCOMPARE(static_cast<int>(restored.Orientation()), 1);
        std::optional<std::vector<lumivo::test::TIPTCDataset>> seen = lumivo::test::Exiv2IPTCDatasets(edit);
        if (!seen) QSKIP("exiv2 is not installed");
        QCOMPARE(*seen, *lumivo::test::Exiv2IPTCDatasets(source));
        QVERIFY(std::find(seen->begin(), seen->end(), lumivo::test::TIPTCDataset{2, 25, "Berg"}) != seen->end());
    }

    void suspectedSwapIsAskedOnTheWindowsThreadAndNoLeavesTheFile() {
        for (bool yes : {false, true}) {
            QTemporaryDir dir;
            const TSwapped files = MakeSwapped(dir);
            const Bytes before = lumivo::test::ReadFile(files.Original);
            std::vector<TSuspectedSwap> asked;
            bool onWindowsThread = true;

            TRestoreRun run;
            run.SetSwapQuestion([&](const TSuspectedSwap& suspected) {
                onWindowsThread = onWindowsThread && QThread::currentThread() == qApp->thread();
                asked.push_back(suspected);
                return yes;
            });
            RunToTheEnd(run, files.Edit, files.Original);

            QCOMPARE(asked.size(), size_t{1});
            QVERIFY(onWindowsThread);
            QCOMPARE(asked[0].Destination, files.Original.string());
            QVERIFY(asked[0].Found.MakerNote);
            QCOMPARE(run.Failures(), yes ? 0 : 1);
            QCOMPARE(lumivo::test::ReadFile(files.Original) != before, yes);
        }
    }

    void swapQuestionIsGerman() {
        TSuspectedSwap suspected{"/bilder/edit.jpg", "/bilder/IMG_1.jpg", {true, {"Make"}, std::pair{40, 2}}, ""};
        const QString text = SwapQuestionText(suspected);
        QCOMPARE(text,
                 QStringLiteral("Die Zieldatei \"/bilder/IMG_1.jpg\" enthält Kameradaten, die der Quelldatei "
                                "\"/bilder/edit.jpg\" fehlen (Herstellerdaten (Maker Note), Make, 40 Exif-Einträge "
                                "gegenüber 2).\n\nWurden Quell- und Zieldatei vertauscht? Beim Schreiben gingen "
                                "diese Daten der Zieldatei verloren.\n\nTrotzdem in \"/bilder/IMG_1.jpg\" schreiben?"));
    }

    // The window may go while a question waits for the event loop: the run ends, the file as it was.
    void goingAwayWhileAQuestionWaitsAnswersNo() {
        QTemporaryDir dir;
        const TSwapped files = MakeSwapped(dir);
        const Bytes before = lumivo::test::ReadFile(files.Original);
        bool asked = false;
        auto run = std::make_unique<TRestoreRun>();
        run->SetSwapQuestion([&](const TSuspectedSwap&) { return asked = true; });
        run->Start(Name(files.Edit), QStringList{Name(files.Original)}, 1);
        // Time for the run to reach the question, which only the event loop would put.
        QThread::msleep(500);
        run.reset();
        QCoreApplication::processEvents();
        QVERIFY(!asked);
        QCOMPARE(lumivo::test::ReadFile(files.Original), before);
    }
};

}  // namespace lumivo::app::test

QTEST_MAIN(lumivo::app::test::TRestoreRunTest)
#include "restore_run_test.moc"
