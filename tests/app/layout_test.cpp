// The three windows rendered offscreen: their client sizes and every control's place, caption and
// hint as laid out for the program, and the dark look.
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QStyle>
#include <QTest>
#include <QToolButton>
#include <memory>

#include "app/about_dialog.h"
#include "app/exif_summary_dialog.h"
#include "app/main_window.h"
#include "app/user_dialogs.h"
#include "exif/model/exif_data.h"
#include "support/test_support.h"
#include "no_dialogs.h"

namespace lumivo::app::test {

namespace {

// Never asked: these tests only look.
// How a control may differ from its place: labels that size themselves to their text keep their
// top and height and cover their place, but may be wider.
enum class TFit { Exact, GrowsToText };

// Does nothing unless the shots environment variable names a folder. Otherwise it creates that
// folder, including any missing parents, and writes the window's offscreen grab under the given
// name. Qt picks the image format from the extension, ".png" in every call here. A failed save is
// not reported and no test depends on it.
void SaveShot(QWidget& window, const QString& name) {
    const QString folder = qEnvironmentVariable("LUMIVO_SHOTS_DIR");
    if (folder.isEmpty()) return;
    QDir().mkpath(folder);
    window.grab().save(QDir(folder).filePath(name));
}

}  // namespace

// All test functions share one set of three windows. initTestCase builds and shows them once and
// cleanupTestCase destroys them, so every test here only reads their state and must not change it.
class TLayoutTest : public QObject {
    Q_OBJECT

private:
    // Declared before FMain, so it is constructed before the main window it is handed to and
    // destroyed after it.
    TNoDialogs FDialogs;
    // Passed as a raw pointer to the summary dialog. cleanupTestCase resets the dialog but leaves
    // this, so the data stays alive until the test object itself is destroyed.
    std::unique_ptr<TExifData> FExifData;
    std::unique_ptr<TMainWindow> FMain;
    std::unique_ptr<TExifSummaryDialog> FSummary;
    std::unique_ptr<TAboutDialog> FAbout;

    // Maps a data-row name to a window. Any name other than "main" or "summary" yields the about
    // dialog, so every row must use exactly one of the three names.
    QWidget* Window(const QString& name) {
        if (name == "main") return FMain.get();
        if (name == "summary") return FSummary.get();
        return FAbout.get();
    }

private slots:
    // The Exif data is loaded first because the summary dialog is built from it, and a failed load
    // aborts the whole class. Each window is shown and waited on until exposed, so later geometry
    // checks and grabs see laid-out windows.
    void initTestCase() {
        FExifData = std::make_unique<TExifData>();
        QVERIFY(FExifData->LoadFromGraphic((lumivo::test::CorpusDir() / "jpeg" / "Canon_40D.jpg").string()));
        FMain = std::make_unique<TMainWindow>(FDialogs);
        FSummary = std::make_unique<TExifSummaryDialog>(nullptr, FExifData.get());
        FAbout = std::make_unique<TAboutDialog>(nullptr);
        // The static_casts give the braced list one element type. Without them, three distinct
        // pointer types could not form a std::initializer_list.
        for (QWidget* window : {static_cast<QWidget*>(FMain.get()), static_cast<QWidget*>(FSummary.get()),
                                static_cast<QWidget*>(FAbout.get())}) {
            window->show();
            QVERIFY(QTest::qWaitForWindowExposed(window));
        }
    }
    // Destroys the windows in reverse order of creation. The summary dialog goes while the Exif
    // data it was given still exists.
    void cleanupTestCase() {
        FAbout.reset();
        FSummary.reset();
        FMain.reset();
    }

    // One row per window, with its expected client size and title; for example, the main window
    // must be exactly 577 x 362.
    void renders_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QSize>("client");
        QTest::addColumn<QString>("title");
        QTest::newRow("main") << "main" << QSize(577, 362) << "Lumivo - Freeware von Quorbel";
        QTest::newRow("summary") << "summary" << QSize(577, 425) << "EXIF-Daten";
        QTest::newRow("about") << "about" << QSize(425, 273) << "Information";
    }
    void renders() {
        QFETCH(QString, window);
        QFETCH(QSize, client);
        QFETCH(QString, title);
        QWidget* widget = Window(window);
        QCOMPARE(widget->size(), client);
        // Fixed size: the user cannot resize it.
        QCOMPARE(widget->minimumSize(), client);
        QCOMPARE(widget->maximumSize(), client);
        QCOMPARE(widget->windowTitle(), title);
        // pixelSize() returns -1 for a font sized in points, so this also checks that the font was
        // set in pixels.
        QCOMPARE(widget->font().pixelSize(), 13);
        QCOMPARE(widget->font().family(), QStringLiteral("Arial"));
        // The grab must succeed and cover exactly the client area. The file is written only when a
        // shots folder is configured.
        const QPixmap shot = widget->grab();
        QVERIFY(!shot.isNull());
        QCOMPARE(shot.size(), client);
        SaveShot(*widget, window + ".png");
    }

    // QColor lightness runs from 0 to 255, so a background below 100 with text above 180 means
    // light text on a dark ground. The style name is lower-cased before comparing so that its case
    // does not matter.
    void mainWindowIsDarkWithoutMaximizing() {
        QCOMPARE(QApplication::style()->name().toLower(), QStringLiteral("fusion"));
        QVERIFY(FMain->palette().color(QPalette::Window).lightness() < 100);
        QVERIFY(FMain->palette().color(QPalette::WindowText).lightness() > 180);
        // The title bar may be minimized but not maximized, which matches the fixed size checked
        // in renders.
        QVERIFY(!(FMain->windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(FMain->windowFlags() & Qt::WindowMinimizeButtonHint);
        QVERIFY(!FMain->windowIcon().isNull());
        // The grab shows the dark background where no control is (between the two labels).
        const QImage shot = FMain->grab().toImage();
        // Point (290, 230) lies between Label1, whose right edge is x 257, and Label2, which
        // starts at x 322. It is also within their rows y 210 to 250, so only the window
        // background is painted there.
        QVERIFY(QColor(shot.pixel(290, 230)).lightness() < 100);
    }

    // Each row gives a window, a control found by object name, its expected rectangle (x, y,
    // width, height) in the window's coordinates, and how strictly it is compared. Rows are named
    // "window control", for example "about Label2".
    void geometry_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QRect>("place");
        QTest::addColumn<bool>("growsToText");
        // A local table keeps the rows compact. The TFit value is turned into the bool column when
        // the rows are added.
        const struct {
            const char* Window;
            const char* Control;
            QRect Place;
            TFit Fit;
        } rows[] = {
            {"main", "Image_Source", {16, 16, 240, 180}, TFit::Exact},
            {"main", "Image_Dest", {322, 16, 240, 180}, TFit::Exact},
            {"main", "Button_Write", {268, 56, 40, 97}, TFit::Exact},
            {"main", "Label1", {16, 210, 242, 41}, TFit::Exact},
            {"main", "Label2", {322, 210, 245, 41}, TFit::Exact},
            {"main", "Edit_SourceFile", {16, 257, 208, 24}, TFit::Exact},
            {"main", "Button_SourceFile", {228, 256, 28, 26}, TFit::Exact},
            {"main", "Edit_DestFile", {322, 257, 208, 24}, TFit::Exact},
            {"main", "Button_DestFile", {534, 256, 28, 26}, TFit::Exact},
            {"main", "Image_Logo", {16, 312, 33, 33}, TFit::Exact},
            {"main", "ProgressBar1", {72, 320, 225, 17}, TFit::Exact},
            {"main", "Button_ShowEXIF", {322, 312, 89, 33}, TFit::Exact},
            {"main", "SpeedButton1", {417, 312, 49, 33}, TFit::Exact},
            {"main", "Button_Close", {472, 312, 90, 33}, TFit::Exact},
            {"summary", "Image_Thumbnail", {400, 26, 160, 120}, TFit::Exact},
            {"summary", "Shape_Thumbnail", {398, 24, 164, 124}, TFit::Exact},
            {"summary", "Button_OK", {465, 384, 95, 25}, TFit::Exact},
            {"summary", "Edit_CameraMake", {120, 24, 260, 24}, TFit::Exact},
            {"summary", "Edit_CameraModel", {120, 54, 260, 24}, TFit::Exact},
            {"summary", "Edit_LensModel", {120, 84, 260, 24}, TFit::Exact},
            {"summary", "Edit_Software", {120, 114, 260, 24}, TFit::Exact},
            {"summary", "Edit_DateTime", {120, 144, 260, 24}, TFit::Exact},
            {"summary", "Edit_ExposureTime", {120, 174, 260, 24}, TFit::Exact},
            {"summary", "Edit_FNumber", {120, 204, 260, 24}, TFit::Exact},
            {"summary", "Edit_Focal", {120, 234, 260, 24}, TFit::Exact},
            {"summary", "Edit_Flash", {120, 264, 260, 24}, TFit::Exact},
            {"summary", "Edit_ExposureBias", {120, 294, 260, 24}, TFit::Exact},
            {"summary", "Edit_Size", {120, 324, 260, 24}, TFit::Exact},
            {"summary", "Edit_Resolution", {120, 354, 260, 24}, TFit::Exact},
            {"summary", "Edit_ColorSpace", {120, 384, 260, 24}, TFit::Exact},
            {"about", "Label1", {16, 16, 165, 33}, TFit::GrowsToText},
            {"about", "Label2", {195, 29, 75, 16}, TFit::GrowsToText},
            {"about", "Label_Version", {16, 55, 76, 16}, TFit::GrowsToText},
            {"about", "Label_BS", {256, 55, 152, 16}, TFit::GrowsToText},
            {"about", "Label_Lizenz", {16, 80, 392, 37}, TFit::Exact},
            {"about", "Label3", {16, 120, 400, 50}, TFit::Exact},
            {"about", "Label4", {16, 182, 41, 16}, TFit::GrowsToText},
            {"about", "NoxMailLabel1", {62, 182, 101, 16}, TFit::GrowsToText},
            {"about", "Label5", {16, 201, 47, 16}, TFit::GrowsToText},
            {"about", "NoxUrlLabel1", {68, 201, 128, 16}, TFit::GrowsToText},
            {"about", "Button_OK", {336, 198, 72, 25}, TFit::Exact},
            {"about", "Label_Copyright", {136, 235, 149, 14}, TFit::GrowsToText},
            {"about", "Label6", {152, 250, 118, 14}, TFit::GrowsToText},
        };
        for (const auto& row : rows) {
            QTest::addRow("%s %s", row.Window, row.Control)
                << QString::fromLatin1(row.Window) << QString::fromLatin1(row.Control) << row.Place
                << (row.Fit == TFit::GrowsToText);
        }
    }
    // The control must be a direct child of its window. Only then is geometry() in the same
    // coordinate frame as the table.
    void geometry() {
        QFETCH(QString, window);
        QFETCH(QString, control);
        QFETCH(QRect, place);
        QFETCH(bool, growsToText);
        auto* widget = Window(window)->findChild<QWidget*>(control);
        QVERIFY2(widget != nullptr, qPrintable(control));
        QCOMPARE(widget->parentWidget(), Window(window));
        const QRect actual = widget->geometry();
        // Exact rows must match all four values.
        if (!growsToText) {
            QCOMPARE(actual, place);
        } else {
            // For a growing label such as about Label2 at {195, 29, 75, 16}, an actual 195,29
            // 90x16 passes: top and height match and it contains the place. An actual 190,29 70x16
            // fails, because its right edge 259 falls short of 269. On failure the actual geometry
            // is printed.
            QCOMPARE(actual.top(), place.top());
            QCOMPARE(actual.height(), place.height());
            QVERIFY2(actual.contains(place), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                            .arg(actual.x())
                                                            .arg(actual.y())
                                                            .arg(actual.width())
                                                            .arg(actual.height())));
        }
    }

    // text is the expected caption, empty for icon-only controls. hint is the expected tooltip,
    // empty where none is wanted. Image_Logo has no caption, only a tooltip.
    void mainWindowTexts_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("hint");
        QTest::newRow("Button_Write") << "Button_Write"
                                      << ""
                                      << "EXIF-Daten in die Zieldatei(en) schreiben";
        QTest::newRow("Label1")
            << "Label1"
            << "1. Wählen Sie die Quelldatei, aus der die EXIF-Daten gelesen werden sollen."
            << "";
        QTest::newRow("Label2")
            << "Label2"
            << "2. Wählen Sie die Zieldatei(en), in die die EXIF-Daten geschrieben werden sollen."
            << "";
        QTest::newRow("Button_SourceFile") << "Button_SourceFile"
                                           << ""
                                           << "Quelldatei wählen";
        QTest::newRow("Button_DestFile") << "Button_DestFile"
                                         << ""
                                         << "Zieldatei(en) wählen";
        QTest::newRow("Image_Logo") << "Image_Logo"
                                    << ""
                                    << "Quorbel-Online";
        QTest::newRow("Button_ShowEXIF") << "Button_ShowEXIF"
                                         << "EXIF-Daten"
                                         << "EXIF-Daten der Quelldatei";
        QTest::newRow("SpeedButton1") << "SpeedButton1"
                                      << "Info"
                                      << "Informationen zum Programm";
        QTest::newRow("Button_Close") << "Button_Close"
                                      << "Beenden"
                                      << "Programm beenden";
    }
    void mainWindowTexts() {
        QFETCH(QString, control);
        QFETCH(QString, text);
        QFETCH(QString, hint);
        QWidget* widget = FMain->findChild<QWidget*>(control);
        QVERIFY(widget != nullptr);
        QCOMPARE(widget->toolTip(), hint);
        // Labels compare their caption. Word wrap is required only when there is text, so the logo
        // label, which has no text, is exempt.
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            QCOMPARE(label->text(), text);
            if (!text.isEmpty()) QVERIFY(label->wordWrap());
        } else if (auto* button = qobject_cast<QToolButton*>(widget)) {
            // A button with no expected caption must show only its icon. Otherwise its text is
            // compared.
            if (text.isEmpty()) {
                QCOMPARE(button->toolButtonStyle(), Qt::ToolButtonIconOnly);
            } else {
                QCOMPARE(button->text(), text);
            }
            // Flat buttons with their glyph; only Info and the summary button are text alone.
            QVERIFY(button->autoRaise());
            // Exactly these two buttons must have no icon; every other tool button in the table
            // must have one.
            const bool textOnly = control == "SpeedButton1" || control == "Button_ShowEXIF";
            QCOMPARE(button->icon().isNull(), textOnly);
        }
    }

    // Both path fields must be read-only and must never take keyboard focus.
    void fileEditsAreReadOnly() {
        for (const char* name : {"Edit_SourceFile", "Edit_DestFile"}) {
            auto* edit = FMain->findChild<QLineEdit*>(name);
            QVERIFY(edit != nullptr);
            QVERIFY(edit->isReadOnly());
            QCOMPARE(edit->focusPolicy(), Qt::NoFocus);
        }
    }
};

// main calls this after the main window tests, in the same QApplication. qExec runs every private
// slot, passes argc and argv through for selecting functions or rows, and returns non-zero when
// any test fails.
int RunLayoutTests(int argc, char** argv) {
    TLayoutTest test;
    return QTest::qExec(&test, argc, argv);
}

}  // namespace lumivo::app::test

#include "layout_test.moc"
