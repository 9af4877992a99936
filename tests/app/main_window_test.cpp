// The main window driven headless: the file choices, the messages and their order, the ".jpg"
// rule, the restore run with its progress, and what the destination files hold afterwards.
#include "app/main_window.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/about_dialog.h"
#include "app/carbon_style.h"
#include "app/exif_summary_dialog.h"
#include "app/failure_reason.h"
#include "app/maker_settings.h"
#include "app/preview_file_dialog.h"
#include "app/restore_run.h"
#include "app/run_report.h"
#include "app/smooth_image.h"
#include "exif/model/exif_data.h"
#include "support/jpeg_fixtures.h"
#include "support/test_support.h"

namespace lumivo::app::test {

// Both are run by main after TMainWindowTest, within the same QApplication.
int RunLayoutTests(int argc, char** argv);
int RunDropTests(int argc, char** argv);

namespace {

// Expected whenever the source cannot supply metadata: none chosen, a wrong extension, a file gone
// since choosing, a file that is not a picture, or a picture without Exif.
const QString SourceMessage = QStringLiteral("Die Quelldatei enthält keine EXIF-Daten!");
const QString NoDestMessage = QStringLiteral("Bitte wählen Sie eine oder mehrere Zieldatei(en)!");
// After a run over three files, all written.
const QString SuccessMessage =
    QStringLiteral("Die EXIF-Daten wurden erfolgreich übernommen.\n3 Dateien wurden geschrieben.");
// After a run over three files, one failing.
const QString FailureMessage = QStringLiteral(
    "Beim Schreiben der EXIF-Daten sind Fehler aufgetreten!\n2 Dateien wurden geschrieben. 1 von 3 Dateien "
    "konnte nicht geschrieben werden:");
// Shown by the summary button instead of the dialog when the source yields no metadata.
const QString NoSummaryMessage = QStringLiteral("Es wurden keine EXIF-Daten gefunden!");
// The order matters: TDialogCall::Enabled and the run checks index the states in this order, with
// SpeedButton1 appended as a sixth entry.
const char* const FiveButtons[] = {"Button_Write", "Button_SourceFile", "Button_DestFile", "Button_ShowEXIF",
                                   "Button_Close"};
// Restores of pictures made with libjpeg and the sanitizers take a while on a busy machine.
constexpr int RunTimeoutMs = 120000;

// One message as the user would see it. Caption is derived from the icon through MessageCaption,
// so tests check the caption mapping as well.
struct TMessage {
    QString Text;
    QString Caption;
    TMessageIcon Icon;
};

// Records what a file dialog was asked for. Folder is empty on the first use and afterwards is the
// folder of the last choice, ending in "/".
struct TDialogCall {
    QString Title;
    QString Filter;
    QString Folder;
    // Button_Write ... Button_Close and SpeedButton1, while the dialog is open.
    std::vector<bool> Enabled;
};

// Plays the user: hands out the scripted file choices and records every message with its caption.
class TFakeDialogs : public IUserDialogs {
public:
    // Scripted answers, taken one per dialog from the front. std::nullopt plays a cancelled
    // dialog, and an empty queue also answers as cancelled.
    std::deque<std::optional<QString>> FileChoices;
    std::deque<std::optional<QStringList>> FilesChoices;
    std::vector<TDialogCall> FileCalls, FilesCalls;
    std::vector<TMessage> Messages;

    // The button states are captured before answering, while the window is still inside its click
    // handler. That is what lets tests see the buttons disabled during the dialog.
    std::optional<QString> ChooseFile(QWidget* parent, const QString& title, const QString& filter,
                                      const QString& folder) override {
        FileCalls.push_back({title, filter, folder, EnabledStates(parent)});
        if (FileChoices.empty()) return std::nullopt;
        std::optional<QString> choice = FileChoices.front();
        FileChoices.pop_front();
        return choice;
    }
    std::optional<QStringList> ChooseFiles(QWidget* parent, const QString& title, const QString& filter,
                                           const QString& folder) override {
        FilesCalls.push_back({title, filter, folder, EnabledStates(parent)});
        if (FilesChoices.empty()) return std::nullopt;
        std::optional<QStringList> choice = FilesChoices.front();
        FilesChoices.pop_front();
        return choice;
    }
    // The caption comes from the icon's integer value, the same mapping checked in messageCaptions
    // (16 gives "Fehlermeldung", 64 gives "Information"). OnMessage runs synchronously at the
    // moment the message appears, so a hook can inspect the window's state right then.
    void ShowMessage(QWidget*, const QString& text, TMessageIcon icon) override {
        Messages.push_back({text, MessageCaption(static_cast<int>(icon)), icon});
        if (OnMessage) OnMessage(text);
    }
    // Records the list, then delegates to ShowMessage, so a list message also lands in Messages
    // and triggers OnMessage.
    void ShowFileList(QWidget* parent, const QString& text, const std::vector<TFileNote>& files,
                      TMessageIcon icon) override {
        FileLists.push_back(files);
        ShowMessage(parent, text, icon);
    }
    // The lists of the messages that had one, in order.
    std::vector<std::vector<TFileNote>> FileLists;
    // Sees the window as it is when a message appears.
    std::function<void(const QString&)> OnMessage;

    // Only the texts, in the order shown, for comparing whole message sequences at once.
    QStringList MessageTexts() const {
        QStringList texts;
        for (const TMessage& message : Messages) texts << message.Text;
        return texts;
    }

private:
    // Returns six states: the five buttons in FiveButtons order, then SpeedButton1. parent must be
    // the main window that owns these buttons.
    static std::vector<bool> EnabledStates(QWidget* parent) {
        std::vector<bool> states;
        for (const char* name : FiveButtons)
            states.push_back(parent->findChild<QToolButton*>(name)->isEnabled());
        states.push_back(parent->findChild<QToolButton*>("SpeedButton1")->isEnabled());
        return states;
    }
};

// Closes the next modal window once the event loop shows it, remembering what it was.
class TModalCloser : public QObject {
public:
    // The timer polls every 20 ms from whatever event loop is running. That includes the nested
    // loop a modal dialog's exec() starts inside a click, so a dialog opened synchronously is
    // still closed. Polling starts on construction and stops when the closer is destroyed.
    explicit TModalCloser(std::function<void(QWidget*)> action = {}) : FAction(std::move(action)) {
        connect(&FTimer, &QTimer::timeout, this, &TModalCloser::Poll);
        FTimer.start(20);
    }
    const QStringList& Seen() const { return FSeen; }

private:
    // Handles at most one modal widget per tick: records its class name, lets the action inspect
    // or accept it, then closes it, which ends its exec() loop.
    void Poll() {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr) return;
        FSeen << QString::fromLatin1(modal->metaObject()->className());
        if (FAction) FAction(modal);
        modal->close();
    }

    QTimer FTimer;
    std::function<void(QWidget*)> FAction;
    QStringList FSeen;
};

// Every pixel gets the same RGB; the callback ignores its coordinates.
lumivo::test::Bytes SolidJpeg(int width, int height, QRgb colour) {
    return lumivo::test::EncodeJPEG(width, height, [colour](int, int, uint8_t rgb[3]) {
        rgb[0] = static_cast<uint8_t>(qRed(colour));
        rgb[1] = static_cast<uint8_t>(qGreen(colour));
        rgb[2] = static_cast<uint8_t>(qBlue(colour));
    });
}

// Averages each channel over all pixels after converting to RGB32. The qint64 sums cannot overflow
// for these sizes, since a 160 x 120 thumbnail sums at most 19200 x 255 per channel. count is at
// least 1, so an empty image gives black instead of dividing by zero.
QRgb MeanColour(const QImage& image) {
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    qint64 r = 0, g = 0, b = 0;
    for (int y = 0; y < rgb.height(); ++y) {
        for (int x = 0; x < rgb.width(); ++x) {
            const QRgb pixel = rgb.pixel(x, y);
            r += qRed(pixel);
            g += qGreen(pixel);
            b += qBlue(pixel);
        }
    }
    const qint64 count = std::max<qint64>(1, static_cast<qint64>(rgb.width()) * rgb.height());
    return qRgb(static_cast<int>(r / count), static_cast<int>(g / count), static_cast<int>(b / count));
}

// Each channel may differ by up to 15, because JPEG compression shifts a solid colour slightly and
// exact equality would fail.
bool CloseColours(QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) < 16 && std::abs(qGreen(a) - qGreen(b)) < 16 &&
           std::abs(qBlue(a) - qBlue(b)) < 16;
}

// A file that cannot be opened gives an empty array. That lets a removed file compare equal to
// empty bytes.
QByteArray FileBytes(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

// The load result is ignored. Tests then use Empty() to see that a file holds no metadata.
// encodeName converts the path to the local 8-bit encoding, so names with non-ASCII characters
// still reach the library.
std::unique_ptr<TExifData> LoadExif(const QString& fileName) {
    auto data = std::make_unique<TExifData>();
    data->LoadFromGraphic(QFile::encodeName(fileName).toStdString());
    return data;
}

// For looking at the windows: saved only when LUMIVO_SHOTS_DIR names a folder.
void SaveShot(QWidget& widget, const QString& name) {
    const QString folder = qEnvironmentVariable("LUMIVO_SHOTS_DIR");
    if (folder.isEmpty()) return;
    QDir().mkpath(folder);
    widget.grab().save(QDir(folder).filePath(name));
}

// A destination picture and the thumbnail expected after a restore, fitted into 160 x 120 by the
// smaller scale factor. 400 x 300 scales by 0.4 to 160 x 120, 300 x 400 by 0.3 to 90 x 120, and
// 320 x 100 by 0.5 to 160 x 50. The mixed-case names also exercise the extension rule during runs.
struct TDestination {
    QString Name;
    int Width;
    int Height;
    QRgb Colour;
    // The thumbnail's size: the picture fitted into 160 x 120.
    QSize Thumbnail;
};

// Different sizes and colours, so that each file's own size and thumbnail can be told apart.
const std::vector<TDestination> ThreeDestinations = {
    {"rot.jpg", 400, 300, qRgb(220, 30, 30), {160, 120}},
    {"GRUEN.JPG", 300, 400, qRgb(30, 200, 40), {90, 120}},
    {"blau.Jpg", 320, 100, qRgb(30, 40, 210), {160, 50}},
};

}  // namespace

// init builds a fresh temporary folder, fake dialogs and window for every test function, and
// cleanup tears them down in reverse order. No choice, message or file carries over from one test
// to the next.
class TMainWindowTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> FDir;
    std::unique_ptr<TFakeDialogs> FDialogs;
    std::unique_ptr<TMainWindow> FWindow;

    QString Path(const QString& name) const { return FDir->filePath(name); }
    template <class T>
    T* Control(const char* name) const {
        T* control = FWindow->findChild<T*>(name);
        if (control == nullptr) qFatal("no control %s", name);
        return control;
    }
    // QToolButton::click() emits its signals synchronously, so the window's handler, including any
    // fake dialog it consults, has run before this returns.
    void Click(const char* name) { Control<QToolButton>(name)->click(); }

    // The sample photo with Exif data under the given name.
    QString PutSource(const QString& name) {
        // The old file is removed first because QFile::copy does not overwrite an existing file.
        // The owner read/write permissions let tests later overwrite or rename the copy even if
        // the corpus file was read-only.
        const QString path = Path(name);
        QFile::remove(path);
        if (!QFile::copy(
                QString::fromStdString((lumivo::test::CorpusDir() / "jpeg" / "Canon_40D.jpg").string()),
                path))
            qFatal("cannot copy the sample photo");
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        return path;
    }
    // Overwrites any existing file with a solid-colour JPEG that carries no Exif.
    QString PutPicture(const QString& name, int width, int height, QRgb colour) {
        const QString path = Path(name);
        lumivo::test::WriteFile(QFile::encodeName(path).toStdString(), SolidJpeg(width, height, colour));
        return path;
    }
    QStringList PutDestinations(const std::vector<TDestination>& destinations) {
        QStringList paths;
        for (const TDestination& d : destinations) paths << PutPicture(d.Name, d.Width, d.Height, d.Colour);
        return paths;
    }
    // The answer is queued before the click because the fake dialog is consulted inside the click.
    void ChooseSource(const QString& path) {
        FDialogs->FileChoices.push_back(path);
        Click("Button_SourceFile");
    }
    void ChooseDestinations(const QStringList& paths) {
        FDialogs->FilesChoices.push_back(paths);
        Click("Button_DestFile");
    }
    // Presses write and waits for the run's end when one starts.
    void Write() {
        // Waits only when a run is still going on after the click. Otherwise the click ended in a
        // refusal, whose messages have already been shown synchronously.
        QSignalSpy finished(FWindow.get(), &TMainWindow::RunFinished);
        Click("Button_Write");
        if (FWindow->RunGoingOn()) QVERIFY(finished.wait(RunTimeoutMs));
    }

    // Checks that the destination now carries the sample's camera make, with the Exif image size
    // rewritten to the destination's own pixel size. It also checks for a thumbnail made from the
    // destination picture, judged by its size and mean colour.
    void ExpectRestored(const TDestination& destination) {
        const QString path = Path(destination.Name);
        std::unique_ptr<TExifData> data = LoadExif(path);
        QVERIFY2(!data->Empty(), qPrintable(path));
        QCOMPARE(QString::fromStdString(data->CameraMake()), QStringLiteral("Canon"));
        QCOMPARE(data->ExifImageWidth(), TLongWordTagValue(static_cast<uint32_t>(destination.Width)));
        QCOMPARE(data->ExifImageHeight(), TLongWordTagValue(static_cast<uint32_t>(destination.Height)));
        QVERIFY(data->HasThumbnail());
        const std::vector<uint8_t>& bytes = data->Thumbnail().Bytes();
        // The thumbnail is stored as JPEG bytes, so it is decoded with an explicit "JPEG" format.
        const QImage thumbnail = QImage::fromData(bytes.data(), static_cast<int>(bytes.size()), "JPEG");
        QCOMPARE(thumbnail.size(), destination.Thumbnail);
        QVERIFY2(CloseColours(MeanColour(thumbnail), destination.Colour),
                 qPrintable(QString::number(MeanColour(thumbnail), 16)));
        // The picture itself is still the one that was there.
        QCOMPARE(QImage(path).size(), QSize(destination.Width, destination.Height));
    }

private slots:
    void init() {
        FDir = std::make_unique<QTemporaryDir>();
        QVERIFY(FDir->isValid());
        FDialogs = std::make_unique<TFakeDialogs>();
        FWindow = std::make_unique<TMainWindow>(*FDialogs);
        // Two jobs over three files let the files finish in varying order, which
        // runOverThreeDestinations allows for.
        FWindow->SetJobs(2);
        FWindow->show();
    }
    void cleanup() {
        FWindow.reset();
        FDialogs.reset();
        FDir.reset();
        // Checked after teardown: a busy cursor still set would mean a run or refusal left it
        // behind.
        QCOMPARE(QApplication::overrideCursor(), nullptr);
    }

    void startsEmpty() {
        QVERIFY(Control<QLineEdit>("Edit_SourceFile")->text().isEmpty());
        QVERIFY(Control<QLineEdit>("Edit_DestFile")->text().isEmpty());
        QVERIFY(Control<TSmoothImage>("Image_Source")->Picture().isNull());
        QVERIFY(Control<TSmoothImage>("Image_Dest")->Picture().isNull());
        QVERIFY(Control<QProgressBar>("ProgressBar1")->isHidden());
        QCOMPARE(FWindow->ExifData(), nullptr);
        QVERIFY(FWindow->DestFiles().isEmpty());
    }

    // Expected rule: an existing regular file, with links followed, whose last extension is
    // exactly "jpg" in any letter case.
    void jpgRule_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("lower case") << "bild.jpg" << true;
        QTest::newRow("upper case") << "BILD.JPG" << true;
        QTest::newRow("mixed case") << "Bild.Jpg" << true;
        QTest::newRow("two dots") << "urlaub.2024.jpg" << true;
        QTest::newRow("jpeg") << "bild.jpeg" << false;
        QTest::newRow("jpe") << "bild.jpe" << false;
        QTest::newRow("no extension") << "bild" << false;
        QTest::newRow("jpg then more") << "bild.jpg.bak" << false;
        QTest::newRow("only the folder has it") << "ordner.jpg/bild" << false;
        QTest::newRow("missing file") << "fehlt.jpg" << false;
        QTest::newRow("folder") << "ordner.jpg" << false;
        QTest::newRow("link to a file") << "verweis.jpg" << true;
        QTest::newRow("dangling link") << "ins-leere.jpg" << false;
    }
    void jpgRule() {
        QFETCH(QString, name);
        QFETCH(bool, accepted);
        // ordner.jpg is made a folder first, so "ordner.jpg/bild" can be created inside it and the
        // folder itself can be tested for rejection.
        QVERIFY(QDir(FDir->path()).mkpath("ordner.jpg"));
        for (const char* file : {"bild.jpg", "BILD.JPG", "Bild.Jpg", "urlaub.2024.jpg", "bild.jpeg",
                                 "bild.jpe", "bild", "bild.jpg.bak", "ordner.jpg/bild"})
            PutPicture(file, 8, 8, qRgb(0, 0, 0));
        // verweis.jpg points at bild.jpeg and is still accepted, so the rule judges the chosen
        // name and only needs the target to exist. ins-leere.jpg points at weg.jpg, which is never
        // created, so that link is rejected.
        QVERIFY(QFile::link(Path("bild.jpeg"), Path("verweis.jpg")));
        QVERIFY(QFile::link(Path("weg.jpg"), Path("ins-leere.jpg")));
        QCOMPARE(IsAcceptableJpgFile(Path(name)), accepted);
    }

    // Destinations may be any picture the library writes into, told by the same kind of rule.
    void destinationRule_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("accepted");
        // The eight destination extensions are accepted in any case. .jpeg, .gif, .bmp, a trailing
        // ".bak", a missing extension and a missing file are all refused.
        for (const char* name : {"bild.jpg", "bild.png", "BILD.WEBP", "bild.tif", "bild.Tiff", "bild.heic",
                                 "bild.HEIF", "bild.avif"})
            QTest::newRow(name) << name << true;
        for (const char* name : {"bild.jpeg", "bild.gif", "bild.bmp", "bild.png.bak", "bild", "fehlt.png"})
            QTest::newRow(name) << name << false;
    }
    void destinationRule() {
        QFETCH(QString, name);
        QFETCH(bool, accepted);
        for (const char* file : {"bild.jpg", "bild.png", "BILD.WEBP", "bild.tif", "bild.Tiff", "bild.heic",
                                 "bild.HEIF", "bild.avif", "bild.jpeg", "bild.gif", "bild.bmp", "bild.png.bak",
                                 "bild"})
            PutPicture(file, 8, 8, qRgb(0, 0, 0));
        QCOMPARE(IsAcceptableDestinationFile(Path(name)), accepted);
        // The refusal text lists the accepted extensions in the same order as the destination
        // dialog's filter.
        QCOMPARE(NotADestinationText(),
                 QStringLiteral("Keine vorhandene .jpg-, .png-, .webp-, .tif-, .tiff-, .heic-, .heif- oder .avif-Datei"));
    }

    // The path field shows only the file name, with the full path as its tooltip. The preview is
    // the sample's 100 x 68 picture.
    void sourceChoice() {
        const QString source = PutSource("BILD.JPG");
        ChooseSource(source);
        QCOMPARE(FDialogs->FileCalls.size(), size_t{1});
        QCOMPARE(FDialogs->FileCalls[0].Title, QStringLiteral("Datei wählen..."));
        QCOMPARE(FDialogs->FileCalls[0].Filter, QStringLiteral("JPEG Image (*.jpg)"));
        // The first dialog gets no folder.
        QCOMPARE(FDialogs->FileCalls[0].Folder, QString());
        QCOMPARE(FWindow->SourceFile(), source);
        QCOMPARE(Control<QLineEdit>("Edit_SourceFile")->text(), QStringLiteral("BILD.JPG"));
        QCOMPARE(Control<QLineEdit>("Edit_SourceFile")->toolTip(), source);
        QCOMPARE(Control<TSmoothImage>("Image_Source")->Picture().size(), QSize(100, 68));
        // Choosing reads no metadata.
        QCOMPARE(FWindow->ExifData(), nullptr);

        // The next dialog opens in the folder of this choice; cancelling it changes nothing.
        Click("Button_SourceFile");
        QCOMPARE(FDialogs->FileCalls.size(), size_t{2});
        // A later dialog opens in the folder of the last choice, given with a trailing "/".
        QCOMPARE(FDialogs->FileCalls[1].Folder, FDir->path() + "/");
        QCOMPARE(FWindow->SourceFile(), source);
        QCOMPARE(Control<QLineEdit>("Edit_SourceFile")->text(), QStringLiteral("BILD.JPG"));
        QCOMPARE(Control<TSmoothImage>("Image_Source")->Picture().size(), QSize(100, 68));
    }

    void previewsOfMissingAndBrokenFiles() {
        // A chosen file that is gone clears the preview; one that cannot be shown keeps the old
        // preview and says so.
        ChooseSource(PutSource("quelle.jpg"));
        // fehlt.jpg is never created.
        ChooseSource(Path("fehlt.jpg"));
        QVERIFY(Control<TSmoothImage>("Image_Source")->Picture().isNull());
        QVERIFY(FDialogs->Messages.empty());

        ChooseSource(PutSource("quelle.jpg"));
        const QString broken = Path("kaputt.jpg");
        // Text bytes under a .jpg name: the file exists but cannot be decoded.
        lumivo::test::WriteFile(QFile::encodeName(broken).toStdString(), lumivo::test::BytesOf("kein Bild"));
        ChooseSource(broken);
        QCOMPARE(Control<QLineEdit>("Edit_SourceFile")->text(), QStringLiteral("kaputt.jpg"));
        QCOMPARE(Control<TSmoothImage>("Image_Source")->Picture().size(), QSize(100, 68));
        // Exactly one message, captioned as an error and naming the broken file.
        QCOMPARE(FDialogs->Messages.size(), size_t{1});
        QCOMPARE(FDialogs->Messages[0].Caption, QStringLiteral("Fehlermeldung"));
        QVERIFY(FDialogs->Messages[0].Text.contains("kaputt.jpg"));
    }

    // With one file, the field shows its name and the tooltip is its full path (hint unused). With
    // three, a count placeholder and a fixed hint are shown instead.
    void destinationChoice_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("hintIsPath");
        QTest::addColumn<QString>("hint");
        QTest::newRow("one file") << 1 << "rot.jpg" << true << QString();
        QTest::newRow("three files") << 3 << "[3 Zieldateien gewählt]" << false
                                     << "Es wurden mehrere Zieldateien gewählt";
    }
    void destinationChoice() {
        QFETCH(int, count);
        QFETCH(QString, text);
        QFETCH(bool, hintIsPath);
        QFETCH(QString, hint);
        const QStringList all = PutDestinations(ThreeDestinations);
        // The first count paths, in ThreeDestinations order.
        const QStringList chosen = all.mid(0, count);
        ChooseDestinations(chosen);

        QCOMPARE(FDialogs->FilesCalls.size(), size_t{1});
        const TDialogCall& call = FDialogs->FilesCalls[0];
        QCOMPARE(call.Title, QStringLiteral("Datei wählen..."));
        QCOMPARE(call.Filter, QStringLiteral("Image Files (*.jpg *.png *.webp *.tif *.tiff *.heic *.heif *.avif)"));
        // The five buttons are off while the dialog is open; Info stays on.
        QCOMPARE(call.Enabled, (std::vector<bool>{false, false, false, false, false, true}));
        // Once the dialog has returned, all five buttons are enabled again.
        for (const char* name : FiveButtons) QVERIFY2(Control<QToolButton>(name)->isEnabled(), name);

        QCOMPARE(FWindow->DestFiles(), chosen);
        QCOMPARE(Control<QLineEdit>("Edit_DestFile")->text(), text);
        QCOMPARE(Control<QLineEdit>("Edit_DestFile")->toolTip(), hintIsPath ? chosen.first() : hint);
        // Both rows preview rot.jpg, the first chosen file, at 400 x 300.
        QCOMPARE(Control<TSmoothImage>("Image_Dest")->Picture().size(), QSize(400, 300));

        // A cancelled follow-up dialog still opens in the folder of the previous choice.
        FDialogs->FilesChoices.push_back(std::nullopt);
        Click("Button_DestFile");
        QCOMPARE(FDialogs->FilesCalls[1].Folder, FDir->path() + "/");
    }

    void cancellingTheDestinationsKeepsTheChoice() {
        const QStringList chosen = PutDestinations(ThreeDestinations);
        ChooseDestinations(chosen);
        FDialogs->FilesChoices.push_back(std::nullopt);
        Click("Button_DestFile");
        QCOMPARE(FDialogs->FilesCalls.size(), size_t{2});
        // The buttons are disabled during a cancelled dialog as well, and enabled again once it
        // returns.
        QCOMPARE(FDialogs->FilesCalls[1].Enabled,
                 (std::vector<bool>{false, false, false, false, false, true}));
        QCOMPARE(FWindow->DestFiles(), chosen);
        QCOMPARE(Control<QLineEdit>("Edit_DestFile")->text(), QStringLiteral("[3 Zieldateien gewählt]"));
        QCOMPARE(Control<QLineEdit>("Edit_DestFile")->toolTip(),
                 QStringLiteral("Es wurden mehrere Zieldateien gewählt"));
        QCOMPARE(Control<TSmoothImage>("Image_Dest")->Picture().size(), QSize(400, 300));
        for (const char* name : FiveButtons) QVERIFY2(Control<QToolButton>(name)->isEnabled(), name);
    }

    // The columns are: the source to choose (empty means none), whether destinations are chosen,
    // the one expected message, and whether the window holds Exif data afterwards. Only the row
    // whose source has usable Exif keeps a container, and there the complaint is about
    // destinations, so the source is judged first.
    void writeMessages_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("chooseDestinations");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("exifHeld");
        QTest::newRow("nothing chosen: the source first") << "" << false << SourceMessage << false;
        QTest::newRow("destinations without a source") << "" << true << SourceMessage << false;
        // bild.jpeg holds the sample's Exif but is refused because of its name.
        QTest::newRow("jpeg name, Exif inside") << "bild.jpeg" << true << SourceMessage << false;
        QTest::newRow("name without extension") << "bild" << true << SourceMessage << false;
        QTest::newRow("source without metadata") << "ohne.jpg" << true << SourceMessage << false;
        QTest::newRow("source gone since chosen") << "weg.jpg" << true << SourceMessage << false;
        QTest::newRow("source not a picture") << "text.jpg" << true << SourceMessage << false;
        QTest::newRow("no destinations") << "BILD.JPG" << false << NoDestMessage << true;
    }
    void writeMessages() {
        QFETCH(QString, source);
        QFETCH(bool, chooseDestinations);
        QFETCH(QString, message);
        QFETCH(bool, exifHeld);
        // Every candidate source is created for every row. weg.jpg is chosen and then deleted
        // before writing.
        PutSource("BILD.JPG");
        PutSource("bild.jpeg");
        PutSource("bild");
        PutSource("weg.jpg");
        PutPicture("ohne.jpg", 64, 48, qRgb(90, 90, 90));
        lumivo::test::WriteFile(QFile::encodeName(Path("text.jpg")).toStdString(),
                                lumivo::test::BytesOf("Text"));
        if (!source.isEmpty()) ChooseSource(Path(source));
        QFile::remove(Path("weg.jpg"));
        QStringList destinations;
        if (chooseDestinations) {
            destinations = PutDestinations(ThreeDestinations);
            ChooseDestinations(destinations);
        }
        // Messages from choosing, such as a preview error for text.jpg, are dropped so that only
        // Write's messages are compared.
        FDialogs->Messages.clear();

        Write();
        QCOMPARE(FDialogs->MessageTexts(), QStringList{message});
        QCOMPARE(FDialogs->Messages[0].Caption, QStringLiteral("Information"));
        QCOMPARE(FDialogs->Messages[0].Icon, TMessageIcon::Information);
        QCOMPARE(FWindow->ExifData() != nullptr, exifHeld);
        QVERIFY(!FWindow->RunGoingOn());
        // Nothing was written.
        for (const QString& destination : destinations) QVERIFY(LoadExif(destination)->Empty());
    }

    void summaryAction_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("opens");
        QTest::newRow("BILD.JPG") << "BILD.JPG" << true;
        QTest::newRow("nothing chosen") << "" << false;
        QTest::newRow("jpeg name, Exif inside") << "bild.jpeg" << false;
        QTest::newRow("source without metadata") << "ohne.jpg" << false;
    }
    void summaryAction() {
        QFETCH(QString, source);
        QFETCH(bool, opens);
        PutSource("BILD.JPG");
        PutSource("bild.jpeg");
        PutPicture("ohne.jpg", 64, 48, qRgb(90, 90, 90));
        if (!source.isEmpty()) ChooseSource(Path(source));

        // The closer must exist before the click, because the modal summary dialog blocks inside
        // it. The closer's timer fires in that nested loop. The recorded class name includes its
        // namespace.
        TModalCloser closer;
        Click("Button_ShowEXIF");
        if (opens) {
            QCOMPARE(closer.Seen(), QStringList{"lumivo::app::TExifSummaryDialog"});
            QVERIFY(FDialogs->Messages.empty());
            QVERIFY(FWindow->ExifData() != nullptr);
        } else {
            QVERIFY(closer.Seen().isEmpty());
            QCOMPARE(FDialogs->MessageTexts(), QStringList{NoSummaryMessage});
            QCOMPARE(FDialogs->Messages[0].Caption, QStringLiteral("Information"));
            QCOMPARE(FWindow->ExifData(), nullptr);
        }
    }

    void metadataIsReadAgainAtEachAction() {
        // A held container goes once its source no longer has metadata.
        const QString source = PutSource("BILD.JPG");
        ChooseSource(source);
        TModalCloser closer;
        Click("Button_ShowEXIF");
        QVERIFY(FWindow->ExifData() != nullptr);
        // The same name now holds a plain JPEG without Exif. The next action must read the file
        // again and drop the container it held.
        PutPicture("BILD.JPG", 64, 48, qRgb(90, 90, 90));
        Write();
        QCOMPARE(FDialogs->MessageTexts(), QStringList{SourceMessage});
        QCOMPARE(FWindow->ExifData(), nullptr);
    }

    // OnMessage samples the window at the moment the success message appears. By then the bar must
    // be hidden, the override cursor gone and the held container's thumbnail rebuilt.
    void endOfRunStepsComeBeforeTheMessage() {
        ChooseSource(PutSource("BILD.JPG"));
        ChooseDestinations(PutDestinations(ThreeDestinations));
        auto* bar = Control<QProgressBar>("ProgressBar1");
        bool barHidden = false, cursorBack = false, thumbnailRebuilt = false;
        FDialogs->OnMessage = [&](const QString& text) {
            if (text != SuccessMessage) return;
            barHidden = bar->isHidden();
            cursorBack = QApplication::overrideCursor() == nullptr;
            const TExifData* data = FWindow->ExifData();
            thumbnailRebuilt = data != nullptr && data->HasThumbnail();
        };
        Write();
        FDialogs->OnMessage = nullptr;
        QCOMPARE(FDialogs->MessageTexts(), QStringList{SuccessMessage});
        QVERIFY(barHidden);
        QVERIFY(cursorBack);
        QVERIFY(thumbnailRebuilt);
    }

    void sourceGoneDuringTheRunStillGivesTheResult() {
        const QString source = PutSource("BILD.JPG");
        ChooseSource(source);
        ChooseDestinations(PutDestinations(ThreeDestinations));
        auto* bar = Control<QProgressBar>("ProgressBar1");
        // Once the first file is done the source goes away; the thumbnail cannot be rebuilt then.
        connect(bar, &QProgressBar::valueChanged, this, [&](int value) {
            // The rename happens when the first file is counted, while the run is still going. The
            // test expects the success message first, then one more message with an error caption.
            if (value == 1) QFile::rename(source, source + ".gone");
        });
        Write();
        QVERIFY(!FDialogs->Messages.empty());
        QCOMPARE(FDialogs->Messages[0].Text, SuccessMessage);
        QCOMPARE(FDialogs->Messages.size(), size_t{2});
        QCOMPARE(FDialogs->Messages[1].Caption, QStringLiteral("Fehlermeldung"));
    }

    void runOverThreeDestinations() {
        ChooseSource(PutSource("BILD.JPG"));
        const QStringList destinations = PutDestinations(ThreeDestinations);
        ChooseDestinations(destinations);

        auto* bar = Control<QProgressBar>("ProgressBar1");
        auto* preview = Control<TSmoothImage>("Image_Dest");
        struct TStep {
            int Value;
            bool Visible;
            int Maximum;
            QSize Shown;
            bool ButtonsOff;
            bool Busy;
        };
        std::vector<TStep> steps;
        // valueChanged fires only when the value actually changes. The expected four steps are
        // therefore 0 at the start, then 1, 2 and 3 as files finish.
        connect(bar, &QProgressBar::valueChanged, this, [&](int value) {
            bool off = true;
            for (const char* name : FiveButtons) off = off && !Control<QToolButton>(name)->isEnabled();
            const QCursor* cursor = QApplication::overrideCursor();
            steps.push_back({value, bar->isVisible(), bar->maximum(), preview->Picture().size(), off,
                             cursor != nullptr && cursor->shape() == Qt::WaitCursor});
        });
        Write();

        QCOMPARE(FDialogs->MessageTexts(), QStringList{SuccessMessage});
        QCOMPARE(FDialogs->Messages[0].Caption, QStringLiteral("Information"));
        // The start at 0, then each finished file in turn, while the bar shows, the buttons are
        // off and the cursor is busy.
        QCOMPARE(steps.size(), size_t{4});
        QCOMPARE(steps[0].Value, 0);
        QList<QSize> shown;
        for (size_t i = 1; i < steps.size(); ++i) {
            QCOMPARE(steps[i].Value, static_cast<int>(i));
            QCOMPARE(steps[i].Maximum, 3);
            QVERIFY(steps[i].Visible);
            QVERIFY(steps[i].ButtonsOff);
            QVERIFY(steps[i].Busy);
            shown << steps[i].Shown;
        }
        // Each finished file was shown as it finished, whatever order the workers took.
        QList<QSize> sizes;
        for (const TDestination& d : ThreeDestinations) sizes << QSize(d.Width, d.Height);
        // The finishing order varies between runs. The widths 400, 300 and 320 are distinct, so
        // sorting both lists by width compares them as sets.
        std::sort(shown.begin(), shown.end(), [](QSize a, QSize b) { return a.width() < b.width(); });
        std::sort(sizes.begin(), sizes.end(), [](QSize a, QSize b) { return a.width() < b.width(); });
        QCOMPARE(shown, sizes);

        QVERIFY(bar->isHidden());
        // The preview ends on blau.Jpg's 320 x 100, the last file in the chosen list, whichever
        // file finished last.
        QCOMPARE(preview->Picture().size(), QSize(320, 100));
        for (const char* name : FiveButtons) QVERIFY2(Control<QToolButton>(name)->isEnabled(), name);
        for (const TDestination& destination : ThreeDestinations) {
            ExpectRestored(destination);
            // A failed QVERIFY inside ExpectRestored returns only from that helper, so the loop
            // checks and stops here.
            if (QTest::currentTestFailed()) return;
        }
        // The window's container has its thumbnail made from the source's own 100 x 68 picture again.
        QVERIFY(FWindow->ExifData() != nullptr);
        QVERIFY(FWindow->ExifData()->HasThumbnail());
        // ExifData() gives a const pointer, and Thumbnail() is reached here through a non-const
        // one.
        TJPEGImage& thumbnail = const_cast<TExifData*>(FWindow->ExifData())->Thumbnail();
        // The 100 x 68 source picture fitted into 160 x 120 scales by the smaller of 1.6 and about
        // 1.76. 68 x 1.6 = 108.8 rounds to 109, giving 160 x 109.
        QCOMPARE(QSize(thumbnail.Width(), thumbnail.Height()), QSize(160, 109));
    }

    // Three ways the middle file fails. A picture refused for its .jpeg name (empty content means
    // write a real picture). A .jpg that cannot be decoded. And a file removed after choosing,
    // marked by the content "weg".
    void oneFailingDestination_data() {
        QTest::addColumn<QString>("failing");
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("jpeg name") << "mitte.jpeg" << QByteArray();
        QTest::newRow("not a picture") << "mitte.jpg" << QByteArray("kein Bild, nur Text");
        QTest::newRow("gone since chosen") << "mitte.jpg" << QByteArray("weg");
    }
    void oneFailingDestination() {
        QFETCH(QString, failing);
        QFETCH(QByteArray, content);
        ChooseSource(PutSource("BILD.JPG"));
        const std::vector<TDestination> good = {ThreeDestinations[0], ThreeDestinations[2]};
        QStringList destinations = PutDestinations(good);
        const QString middle = Path(failing);
        if (content.isEmpty()) {
            PutPicture(failing, 200, 200, qRgb(128, 128, 0));
        } else {
            QFile file(middle);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        // The failing file is inserted at index 1, so it sits between the two good ones and is
        // RunResults()[1].
        destinations.insert(1, middle);
        ChooseDestinations(destinations);
        // Captured after choosing but before any removal, to show the run left the file untouched.
        const QByteArray before = FileBytes(middle);
        if (content == "weg") QVERIFY(QFile::remove(middle));

        std::vector<int> values;
        connect(Control<QProgressBar>("ProgressBar1"), &QProgressBar::valueChanged, this,
                [&values](int value) { values.push_back(value); });
        Write();

        QCOMPARE(FDialogs->MessageTexts(), QStringList{FailureMessage});
        QCOMPARE(FDialogs->Messages[0].Caption, QStringLiteral("Fehlermeldung"));
        QCOMPARE(FDialogs->Messages[0].Icon, TMessageIcon::Error);
        // The failed file is listed with why, and only it.
        QCOMPARE(FWindow->RunResults().size(), size_t{3});
        const QString reason = FailureReason(FWindow->RunResults()[1]);
        QVERIFY(!reason.isEmpty());
        QCOMPARE(FDialogs->FileLists.size(), size_t{1});
        QCOMPARE(FDialogs->FileLists[0], (std::vector<TFileNote>{{middle, reason}}));
        // The failed file still advances the progress, so the values run 0, 1, 2, 3.
        QCOMPARE(values, (std::vector<int>{0, 1, 2, 3}));
        // The failed file keeps its bytes, and a removed one stays absent.
        QCOMPARE(FileBytes(middle), content == "weg" ? QByteArray() : before);
        for (const TDestination& destination : good) {
            ExpectRestored(destination);
            if (QTest::currentTestFailed()) return;
        }
    }

    // Drives TRestoreRun directly, bypassing the window's checks. Start returns while the run is
    // still going. All three destinations then count as failures, no progress is emitted and every
    // file keeps its bytes.
    void runWithAnUnusableSourceTouchesNothing() {
        // The window tests the source first; the run still refuses one that changed meanwhile.
        const QString source = PutPicture("ohne.jpg", 64, 48, qRgb(90, 90, 90));
        const QStringList destinations = PutDestinations(ThreeDestinations);
        std::vector<QByteArray> before;
        for (const QString& destination : destinations) before.push_back(FileBytes(destination));
        TRestoreRun run;
        QSignalSpy progress(&run, &TRestoreRun::Progress);
        QSignalSpy finished(&run, &TRestoreRun::Finished);
        run.Start(source, destinations, 2);
        QVERIFY(run.Running());
        QVERIFY(finished.wait(RunTimeoutMs));
        QVERIFY(!run.Running());
        QVERIFY2(run.RunError().contains("no Exif data"), qPrintable(run.RunError()));
        QCOMPARE(run.Failures(), 3);
        QCOMPARE(progress.count(), 0);
        for (qsizetype i = 0; i < destinations.size(); ++i)
            QCOMPARE(FileBytes(destinations[i]), before[static_cast<size_t>(i)]);
    }

    // close() returns false and the window stays visible while the run goes on. After Finished,
    // close() succeeds.
    void closingIsRefusedDuringARun() {
        ChooseSource(PutSource("BILD.JPG"));
        ChooseDestinations(PutDestinations(ThreeDestinations));
        QSignalSpy finished(FWindow.get(), &TMainWindow::RunFinished);
        Click("Button_Write");
        QVERIFY(FWindow->RunGoingOn());
        QVERIFY(!FWindow->close());
        QVERIFY(FWindow->isVisible());
        QVERIFY(finished.wait(RunTimeoutMs));
        QVERIFY(FWindow->close());
    }

    // The replaced opener only records the address, so clicking the logo opens nothing.
    void logoOpensTheMakersAddress() {
        std::vector<QUrl> opened;
        FWindow->SetUrlOpener([&opened](const QUrl& url) { opened.push_back(url); });
        auto* logo = Control<QLabel>("Image_Logo");
        QCOMPARE(logo->cursor().shape(), Qt::PointingHandCursor);
        QCOMPARE(logo->toolTip(), QStringLiteral("Quorbel-Online"));
        QTest::mouseClick(logo, Qt::LeftButton);
        QCOMPARE(opened, (std::vector<QUrl>{QUrl(QString::fromUtf8(MakerWebAddress))}));
    }

    void infoAndClose() {
        TModalCloser closer;
        // The about dialog is modal; the closer records and closes it while the window stays
        // shown.
        Click("SpeedButton1");
        QCOMPARE(closer.Seen(), QStringList{"lumivo::app::TAboutDialog"});
        QVERIFY(FWindow->isVisible());
        Click("Button_Close");
        QVERIFY(!FWindow->isVisible());
    }

    // Only the exact values 16, 32, 48 and 64 have captions. 0 and 65 give an empty caption, so
    // combined bits do not match partially.
    void messageCaptions_data() {
        QTest::addColumn<int>("flag");
        QTest::addColumn<QString>("caption");
        QTest::newRow("16") << 16 << "Fehlermeldung";
        QTest::newRow("32") << 32 << "Bestätigung";
        QTest::newRow("48") << 48 << "Hinweis";
        QTest::newRow("64") << 64 << "Information";
        QTest::newRow("0") << 0 << "";
        QTest::newRow("65") << 65 << "";
    }
    void messageCaptions() {
        QFETCH(int, flag);
        QFETCH(QString, caption);
        QCOMPARE(MessageCaption(flag), caption);
    }

    void previewDialogShowsTheSelectedPicture() {
        // A wide picture for the preview: 1600 x 600 fitted to width 200 scales by 0.125, giving
        // 200 x 75.
        const QString picture = PutPicture("gross.jpg", 1600, 600, qRgb(200, 120, 20));
        TPreviewFileDialog dialog(nullptr, QStringLiteral("Datei wählen..."),
                                  QStringLiteral("JPEG Image (*.jpg)"), FDir->path());
        QVERIFY(dialog.testOption(QFileDialog::DontUseNativeDialog));
        QCOMPARE(dialog.nameFilters(), QStringList{"JPEG Image (*.jpg)"});
        // Emitted by hand, as the file dialog would when the selection moves.
        emit dialog.currentChanged(picture);
        QCOMPARE(dialog.PreviewFile(), picture);
        auto* preview = dialog.findChild<QLabel*>("Preview");
        QVERIFY(preview != nullptr);
        const QPixmap shown = preview->pixmap();
        QCOMPARE(shown.size(), QSize(200, 75));
        QVERIFY(CloseColours(MeanColour(shown.toImage()), qRgb(200, 120, 20)));
        // The size label joins width and height with a multiplication sign.
        QCOMPARE(dialog.findChild<QLabel*>("PreviewSize")->text(), QString::fromUtf8("1600 × 600"));

        // A folder or a file that is no picture shows nothing.
        for (const QString& other : {FDir->path(), Path("fehlt.jpg")}) {
            emit dialog.currentChanged(other);
            QVERIFY(dialog.PreviewFile().isEmpty());
            QVERIFY(preview->pixmap().isNull());
        }

        // A name typed into the dialog's line shows its picture as well; several quoted names none.
        auto* edit = dialog.findChild<QLineEdit*>("fileNameEdit");
        QVERIFY(edit != nullptr);
        // A typed name is resolved against the dialog's folder, which is the temporary folder
        // given at construction.
        edit->setText(QStringLiteral("gross.jpg"));
        QCOMPARE(dialog.PreviewFile(), picture);
        QVERIFY(!preview->pixmap().isNull());
        // Two quoted names select several files, so no single file is previewed.
        edit->setText(QStringLiteral("\"gross.jpg\" \"fehlt.jpg\""));
        QVERIFY(dialog.PreviewFile().isEmpty());
        // The dialog must be at least 900 wide.
        QVERIFY(dialog.width() >= 900);
    }

    // The real dialogs, operated the way a user does: a source, three destinations chosen in the
    // file dialogs, the run, the message box.
    void realDialogsEndToEnd() {
        // Uses the real Qt dialogs. The closer plays the user by typing into each file dialog and
        // accepting it, and by recording each message box before closing it.
        const QString source = PutSource("BILD.JPG");
        const QStringList destinations = PutDestinations(ThreeDestinations);
        TQtUserDialogs dialogs;
        TMainWindow window(dialogs);
        window.show();

        struct TSeen {
            QString Title;
            QStringList Filters;
            QFileDialog::FileMode Mode;
            QString Directory;
        };
        std::vector<TSeen> fileDialogs;
        std::vector<TMessage> boxes;
        // Quoted names in the form the file name line takes them. The first answers the source
        // dialog, the second the destinations dialog.
        std::deque<QString> typed = {"\"BILD.JPG\"", "\"rot.jpg\" \"GRUEN.JPG\" \"blau.Jpg\""};
        TModalCloser driver([&](QWidget* modal) {
            if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
                fileDialogs.push_back({dialog->windowTitle(), dialog->nameFilters(), dialog->fileMode(),
                                       dialog->directory().absolutePath()});
                if (typed.empty()) return;
                // Moves the dialog to the temporary folder so the typed names resolve there.
                dialog->setDirectory(FDir->path());
                auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
                if (name == nullptr) return;
                name->setText(typed.front());
                typed.pop_front();
                // Once the last name is typed, the first destination is previewed before the
                // screenshot.
                if (typed.empty()) {
                    emit dialog->currentChanged(destinations.first());
                    SaveShot(*dialog, "file-dialog.png");
                }
                // accept() is called through QDialog, where it is public, to confirm the typed
                // names as an OK press would.
                static_cast<QDialog*>(dialog)->accept();
            } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                boxes.push_back({box->text(), box->windowTitle(),
                                 box->icon() == QMessageBox::Information ? TMessageIcon::Information
                                                                         : TMessageIcon::Error});
                SaveShot(*box, "message-box.png");
            }
        });
        QSignalSpy finished(&window, &TMainWindow::RunFinished);
        // Each click blocks in its modal file dialog until the closer has filled it in and
        // accepted it.
        window.findChild<QToolButton*>("Button_SourceFile")->click();
        window.findChild<QToolButton*>("Button_DestFile")->click();
        QCOMPARE(window.SourceFile(), source);
        QCOMPARE(window.DestFiles(), destinations);
        window.findChild<QToolButton*>("Button_Write")->click();
        QVERIFY(finished.wait(RunTimeoutMs));

        QCOMPARE(fileDialogs.size(), size_t{2});
        for (const TSeen& seen : fileDialogs) QCOMPARE(seen.Title, QStringLiteral("Datei wählen..."));
        QCOMPARE(fileDialogs[0].Filters, QStringList{"JPEG Image (*.jpg)"});
        QCOMPARE(fileDialogs[1].Filters,
                 QStringList{"Image Files (*.jpg *.png *.webp *.tif *.tiff *.heic *.heif *.avif)"});
        // The source dialog allows exactly one existing file, the destinations dialog several.
        QCOMPARE(fileDialogs[0].Mode, QFileDialog::ExistingFile);
        QCOMPARE(fileDialogs[1].Mode, QFileDialog::ExistingFiles);
        // A single box appears, the success message; the closer dismisses it, after which
        // RunFinished arrives.
        QCOMPARE(boxes.size(), size_t{1});
        QCOMPARE(boxes[0].Text, SuccessMessage);
        QCOMPARE(boxes[0].Caption, QStringLiteral("Information"));
        QCOMPARE(boxes[0].Icon, TMessageIcon::Information);
        for (const TDestination& destination : ThreeDestinations) {
            ExpectRestored(destination);
            if (QTest::currentTestFailed()) return;
        }

        SaveShot(window, "main-window-after-run.png");
    }
};

}  // namespace lumivo::app::test

// One QApplication serves all test classes. Resources, the dark style and the German Qt texts are
// installed before any window exists, so every class sees the same look. The main window tests sit
// in their own scope so they are destroyed before the layout tests build their windows. failed
// counts the classes with failures, and any count above zero gives exit code 1.
int main(int argc, char** argv) {
    QApplication application(argc, argv);
    lumivo::app::InitResources();
    lumivo::app::ApplyCarbonStyle(application);
    lumivo::app::InstallGermanQtTexts(application);
    int failed = 0;
    {
        lumivo::app::test::TMainWindowTest mainWindow;
        if (QTest::qExec(&mainWindow, argc, argv) != 0) ++failed;
    }
    if (lumivo::app::test::RunLayoutTests(argc, argv) != 0) ++failed;
    if (lumivo::app::test::RunDropTests(argc, argv) != 0) ++failed;
    return failed == 0 ? 0 : 1;
}

#include "main_window_test.moc"
