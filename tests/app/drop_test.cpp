// Pictures dragged onto the main window: which drags its previews and file fields take, and that a
// taken drop chooses the files exactly as the file dialogs do, while a refused one changes nothing.
#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QLineEdit>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QUrl>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "app/main_window.h"
#include "app/smooth_image.h"
#include "support/jpeg_fixtures.h"
#include "support/test_support.h"

namespace lumivo::app::test {

namespace {

constexpr Qt::DropActions AllActions = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
// Restores with the sanitizers take a while on a busy machine.
constexpr int RunTimeoutMs = 120000;

// Hands out scripted choices, records the folders the dialogs open in and every message.
class TScriptedDialogs : public IUserDialogs {
public:
    std::deque<QString> FileChoices;
    std::deque<QStringList> FilesChoices;
    QStringList FileFolders, FilesFolders;
    QStringList Messages;

    std::optional<QString> ChooseFile(QWidget*, const QString&, const QString&,
                                      const QString& folder) override {
        FileFolders << folder;
        if (FileChoices.empty()) return std::nullopt;
        const QString choice = FileChoices.front();
        FileChoices.pop_front();
        return choice;
    }
    std::optional<QStringList> ChooseFiles(QWidget*, const QString&, const QString&,
                                           const QString& folder) override {
        FilesFolders << folder;
        if (FilesChoices.empty()) return std::nullopt;
        const QStringList choice = FilesChoices.front();
        FilesChoices.pop_front();
        return choice;
    }
    void ShowMessage(QWidget*, const QString& text, TMessageIcon) override { Messages << text; }
    void ShowFileList(QWidget*, const QString& text, const std::vector<TFileNote>&, TMessageIcon) override {
        Messages << text;
    }
};

// How a window answered the three events of one drag.
struct TDragAnswers {
    bool Entered = false;
    bool Moved = false;
    bool Dropped = false;
    Qt::DropAction Action = Qt::IgnoreAction;
};

// A drag over the control and its drop, with Shift held: a file manager then proposes to move.
TDragAnswers DragOnto(QWidget* control, const QMimeData& data, Qt::DropActions possible) {
    const QPoint at = control->rect().center();
    TDragAnswers answers;
    QDragEnterEvent enter(at, possible, &data, Qt::LeftButton, Qt::ShiftModifier);
    QCoreApplication::sendEvent(control, &enter);
    answers.Entered = enter.isAccepted();
    QDragMoveEvent move(at + QPoint(1, 1), possible, &data, Qt::LeftButton, Qt::ShiftModifier);
    QCoreApplication::sendEvent(control, &move);
    answers.Moved = move.isAccepted();
    QDropEvent drop(QPointF(at + QPoint(1, 1)), possible, &data, Qt::LeftButton, Qt::ShiftModifier);
    QCoreApplication::sendEvent(control, &drop);
    answers.Dropped = drop.isAccepted();
    answers.Action = drop.dropAction();
    return answers;
}

}  // namespace

class TDropTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> FDir;
    std::unique_ptr<TScriptedDialogs> FDialogs;
    std::unique_ptr<TMainWindow> FWindow;
    QString FStartFolder;

    QString Path(const QString& name) const { return FDir->filePath(name); }
    template <class T>
    T* Control(const QString& name) const {
        T* control = FWindow->findChild<T*>(name);
        if (control == nullptr) qFatal("no control %s", qPrintable(name));
        return control;
    }
    QString Put(const QString& name, const std::string& corpusFile) {
        const QString path = Path(name);
        if (!QFile::copy(QString::fromStdString(lumivo::test::Corpus(corpusFile).string()), path))
            qFatal("cannot copy %s", corpusFile.c_str());
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        return path;
    }
    // The URL a file manager hands over for a name of the table: a file in the folder as
    // file:///folder/name; "localhost:name" with that host; "host:name" as file://folder/name, so that
    // the folder's first part is taken for a host; "relative:name" as file:name; others as they are.
    QUrl UrlOf(const QString& name) const {
        const QString local = QStringLiteral("localhost:"), host = QStringLiteral("host:"),
                      relative = QStringLiteral("relative:");
        if (name.startsWith(local))
            return QUrl(QStringLiteral("file://localhost") + Path(name.mid(local.size())));
        if (name.startsWith(host)) return QUrl(QStringLiteral("file:/") + Path(name.mid(host.size())));
        if (name.startsWith(relative)) return QUrl(QStringLiteral("file:") + name.mid(relative.size()));
        if (name.contains(QLatin1Char(':'))) return QUrl(name);
        return QUrl::fromLocalFile(Path(name));
    }
    QMimeData* Urls(const QStringList& names) const {
        QList<QUrl> urls;
        for (const QString& name : names) urls << UrlOf(name);
        auto* data = new QMimeData;
        if (urls.isEmpty())
            data->setText(QStringLiteral("kein Dateiname"));
        else
            data->setUrls(urls);
        return data;
    }
    QStringList Paths(const QStringList& names) const {
        QStringList paths;
        // A name the window takes is a file in the folder, whichever way its URL put it.
        for (const QString& name : names) paths << Path(name.section(QLatin1Char(':'), -1));
        return paths;
    }

private slots:
    void init() {
        FDir = std::make_unique<QTemporaryDir>();
        QVERIFY(FDir->isValid());
        // The kinds of picture the two choices take, and things that look like them.
        Put("quelle.jpg", "jpeg/Canon_40D.jpg");
        Put("BILD.JPG", "jpeg/Kodak_CX7530.jpg");
        Put("bild.jpeg", "jpeg/Canon_40D.jpg");
        Put("vorher.jpg", "jpeg/DSCN0010.jpg");
        Put("vorher-ziel.jpg", "jpeg/BlueSquare.jpg");
        Put("ziel.jpg", "jpeg/nikon-e950.jpg");
        Put("ziel.png", "png/1343_exif.png");
        Put("ziel.webp", "webp/exiv2-bug1199.webp");
        Put("ziel.TIF", "tiff/Picoawards.tiff");
        Put("ziel.heic", "heif/Stonehenge.heic");
        Put("roh.dng", "raw/IMG_1361.dng");
        QVERIFY(QDir(FDir->path()).mkdir("ordner.jpg"));
        QVERIFY(QFile::link(Path("quelle.jpg"), Path("verweis.jpg")));

        // Where a relative URL would find the file.
        FStartFolder = QDir::currentPath();
        QVERIFY(QDir::setCurrent(FDir->path()));

        FDialogs = std::make_unique<TScriptedDialogs>();
        FWindow = std::make_unique<TMainWindow>(*FDialogs);
        FWindow->SetJobs(2);
        FWindow->show();
        // An earlier choice, which a refused drag must leave as it is.
        FWindow->UseSourceFile(Path("vorher.jpg"));
        FDialogs->FilesChoices.push_back({Path("vorher-ziel.jpg")});
        Control<QToolButton>("Button_DestFile")->click();
        QCOMPARE(FWindow->DestFiles(), QStringList{Path("vorher-ziel.jpg")});
    }
    void cleanup() {
        QDir::setCurrent(FStartFolder);
        FWindow.reset();
        FDialogs.reset();
        FDir.reset();
    }

    void drops_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<Qt::DropActions>("possible");
        QTest::addColumn<bool>("taken");
        // The field's text once taken.
        QTest::addColumn<QString>("text");

        const Qt::DropActions all = AllActions;
        const Qt::DropActions link = Qt::LinkAction, move = Qt::MoveAction;
        // Source: exactly one existing ".jpg" file, as the source's dialog offers.
        QTest::newRow("source preview, one jpg")
            << "Image_Source" << QStringList{"quelle.jpg"} << all << true << "quelle.jpg";
        QTest::newRow("source field, upper-case JPG")
            << "Edit_SourceFile" << QStringList{"BILD.JPG"} << all << true << "BILD.JPG";
        QTest::newRow("source, link to a jpg")
            << "Image_Source" << QStringList{"verweis.jpg"} << all << true << "verweis.jpg";
        QTest::newRow("source, link offered alone")
            << "Edit_SourceFile" << QStringList{"quelle.jpg"} << link << true << "quelle.jpg";
        QTest::newRow("source, two jpgs")
            << "Image_Source" << QStringList{"quelle.jpg", "BILD.JPG"} << all << false << "";
        QTest::newRow("source, jpeg extension")
            << "Edit_SourceFile" << QStringList{"bild.jpeg"} << all << false << "";
        QTest::newRow("source, a destination kind")
            << "Image_Source" << QStringList{"ziel.png"} << all << false << "";
        QTest::newRow("source, folder") << "Image_Source" << QStringList{"ordner.jpg"} << all << false << "";
        QTest::newRow("source, missing file")
            << "Image_Source" << QStringList{"fehlt.jpg"} << all << false << "";
        QTest::newRow("source, web address")
            << "Image_Source" << QStringList{"http://example.com/quelle.jpg"} << all << false << "";
        QTest::newRow("source, file URL naming localhost")
            << "Edit_SourceFile" << QStringList{"localhost:quelle.jpg"} << all << true << "quelle.jpg";
        QTest::newRow("source, file on a host named like a local folder")
            << "Edit_SourceFile" << QStringList{"host:quelle.jpg"} << all << false << "";
        QTest::newRow("source, relative file URL")
            << "Image_Source" << QStringList{"relative:quelle.jpg"} << all << false << "";
        QTest::newRow("source, text without files") << "Image_Source" << QStringList{} << all << false << "";
        QTest::newRow("source, only a move offered")
            << "Image_Source" << QStringList{"quelle.jpg"} << move << false << "";

        // Destinations: one or more existing files of the kinds the destination dialog offers.
        QTest::newRow("destination preview, one jpg")
            << "Image_Dest" << QStringList{"ziel.jpg"} << all << true << "ziel.jpg";
        QTest::newRow("destination field, every kind")
            << "Edit_DestFile" << QStringList{"ziel.jpg", "ziel.png", "ziel.webp", "ziel.TIF", "ziel.heic"}
            << all << true << "[5 Zieldateien gewählt]";
        QTest::newRow("destination, link offered alone")
            << "Image_Dest" << QStringList{"ziel.png", "ziel.jpg"} << link << true
            << "[2 Zieldateien gewählt]";
        // One file the dialog would not offer refuses the whole drag: nothing is taken in part.
        QTest::newRow("destinations with a jpeg")
            << "Edit_DestFile" << QStringList{"ziel.jpg", "bild.jpeg"} << all << false << "";
        QTest::newRow("destinations with a folder")
            << "Image_Dest" << QStringList{"ziel.jpg", "ordner.jpg"} << all << false << "";
        QTest::newRow("destinations with a missing file")
            << "Image_Dest" << QStringList{"fehlt.jpg", "ziel.jpg"} << all << false << "";
        QTest::newRow("destination, a raw")
            << "Edit_DestFile" << QStringList{"roh.dng"} << all << false << "";
        QTest::newRow("destinations with a web address")
            << "Image_Dest" << QStringList{"ziel.jpg", "http://example.com/ziel.jpg"} << all << false << "";
        QTest::newRow("destination, only a move offered")
            << "Edit_DestFile" << QStringList{"ziel.jpg"} << move << false << "";
    }
    void drops() {
        QFETCH(QString, control);
        QFETCH(QStringList, files);
        QFETCH(Qt::DropActions, possible);
        QFETCH(bool, taken);
        QFETCH(QString, text);
        const bool source =
            control.endsWith(QLatin1String("Source")) || control.endsWith(QLatin1String("SourceFile"));
        QWidget* zone = Control<QWidget>(control);
        // Qt hands drags only to controls that accept drops, and the window itself takes none.
        QVERIFY(zone->acceptDrops());
        QVERIFY(!FWindow->acceptDrops());

        const std::unique_ptr<QMimeData> data(Urls(files));
        const TDragAnswers answers = DragOnto(zone, *data, possible);
        // A taken drop is worked on once the event loop comes round.
        QCoreApplication::processEvents();
        QCOMPARE(answers.Entered, taken);
        QCOMPARE(answers.Moved, taken);
        QCOMPARE(answers.Dropped, taken);
        QVERIFY(FDialogs->Messages.isEmpty());

        auto* edit = Control<QLineEdit>(source ? "Edit_SourceFile" : "Edit_DestFile");
        if (!taken) {
            QCOMPARE(FWindow->SourceFile(), Path("vorher.jpg"));
            QCOMPARE(FWindow->DestFiles(), QStringList{Path("vorher-ziel.jpg")});
            QCOMPARE(Control<QLineEdit>("Edit_SourceFile")->text(), QStringLiteral("vorher.jpg"));
            QCOMPARE(Control<QLineEdit>("Edit_DestFile")->text(), QStringLiteral("vorher-ziel.jpg"));
            return;
        }
        // Never a move: the dragging program would delete the picture the window now names.
        QCOMPARE(answers.Action, possible.testFlag(Qt::CopyAction) ? Qt::CopyAction : Qt::LinkAction);
        QCOMPARE(edit->text(), text);
        QVERIFY(!Control<TSmoothImage>(source ? "Image_Source" : "Image_Dest")->Picture().isNull());
        if (source) {
            QCOMPARE(FWindow->SourceFile(), Paths(files).first());
            QCOMPARE(edit->toolTip(), Paths(files).first());
            QCOMPARE(FWindow->DestFiles(), QStringList{Path("vorher-ziel.jpg")});
        } else {
            QCOMPARE(FWindow->DestFiles(), Paths(files));
            QCOMPARE(edit->toolTip(), files.size() == 1
                                          ? Path(files.first())
                                          : QStringLiteral("Es wurden mehrere Zieldateien gewählt"));
            QCOMPARE(FWindow->SourceFile(), Path("vorher.jpg"));
        }
    }

    // A drop is a choice like the dialog's: the dialog opens in the dropped files' folder next.
    void dialogsOpenWhereTheDropWas() {
        QVERIFY(QDir(FDir->path()).mkdir("neu"));
        const QString folder = Path("neu") + QLatin1Char('/');
        QVERIFY(QFile::copy(Path("quelle.jpg"), folder + "a.jpg"));
        QVERIFY(QFile::copy(Path("ziel.png"), folder + "b.png"));
        const std::unique_ptr<QMimeData> source(new QMimeData);
        source->setUrls({QUrl::fromLocalFile(folder + "a.jpg")});
        QVERIFY(DragOnto(Control<QWidget>("Image_Source"), *source, AllActions).Dropped);
        const std::unique_ptr<QMimeData> destinations(new QMimeData);
        destinations->setUrls({QUrl::fromLocalFile(folder + "b.png"), QUrl::fromLocalFile(folder + "a.jpg")});
        QVERIFY(DragOnto(Control<QWidget>("Edit_DestFile"), *destinations, AllActions).Dropped);
        QCoreApplication::processEvents();

        FDialogs->FileFolders.clear();
        FDialogs->FilesFolders.clear();
        Control<QToolButton>("Button_SourceFile")->click();
        Control<QToolButton>("Button_DestFile")->click();
        QCOMPARE(FDialogs->FileFolders, QStringList{folder});
        QCOMPARE(FDialogs->FilesFolders, QStringList{folder});
    }

    // While a run is going on its files stay as they are: drags are refused until it is over.
    void refusedDuringARun() {
        QStringList destinations;
        for (const char* name : {"eins.jpg", "zwei.jpg", "drei.jpg"}) {
            const QString path = Path(QString::fromLatin1(name));
            lumivo::test::WriteFile(QFile::encodeName(path).toStdString(),
                                    lumivo::test::EncodeJPEG(64, 48, [](int, int, uint8_t rgb[3]) {
                                        rgb[0] = 200;
                                        rgb[1] = rgb[2] = 40;
                                    }));
            destinations << path;
        }
        FWindow->UseSourceFile(Path("quelle.jpg"));
        FDialogs->FilesChoices.push_back(destinations);
        Control<QToolButton>("Button_DestFile")->click();

        QSignalSpy finished(FWindow.get(), &TMainWindow::RunFinished);
        Control<QToolButton>("Button_Write")->click();
        QVERIFY(FWindow->RunGoingOn());
        const std::unique_ptr<QMimeData> source(Urls({"BILD.JPG"}));
        const std::unique_ptr<QMimeData> others(Urls({"ziel.jpg"}));
        // The run's end comes through the event loop, which is not let run until both are refused.
        QCOMPARE(DragOnto(Control<QWidget>("Edit_SourceFile"), *source, AllActions).Entered, false);
        QCOMPARE(DragOnto(Control<QWidget>("Image_Dest"), *others, AllActions).Dropped, false);
        QVERIFY(finished.wait(RunTimeoutMs));
        QCOMPARE(FWindow->SourceFile(), Path("quelle.jpg"));
        QCOMPARE(FWindow->DestFiles(), destinations);

        // Afterwards they are taken again.
        QVERIFY(DragOnto(Control<QWidget>("Image_Dest"), *others, AllActions).Dropped);
        QCoreApplication::processEvents();
        QCOMPARE(FWindow->DestFiles(), QStringList{Path("ziel.jpg")});
    }
};

int RunDropTests(int argc, char** argv) {
    TDropTest test;
    return QTest::qExec(&test, argc, argv);
}

}  // namespace lumivo::app::test

#include "drop_test.moc"
