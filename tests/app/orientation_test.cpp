// Every place that shows a picture shows it turned as its Orientation tag says: the previews, the
// file dialog's preview and the summary's thumbnail. The fixtures are stored turned and mirrored
// by the TIFF definition of each value, worked out here on their own, so that the shown pixels
// prove the turn rather than repeat it.
#include <QFile>
#include <QImageReader>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

#include "app/exif_summary_dialog.h"
#include "app/picture_orientation.h"
#include "app/preview_file_dialog.h"
#include "app/smooth_image.h"
#include "exif/graphics/jpeg_image.h"
#include "exif/model/exif_data.h"
#include "support/jpeg_fixtures.h"
#include "support/outside_readers.h"
#include "support/test_support.h"
#include "widget_tests.h"

namespace lumivo::app::test {

namespace {

// The picture as seen: four quadrants of their own colour, wider than tall.
constexpr int UprightWidth = 48, UprightHeight = 32;
// Each pair of these colours differs by far more than 40 in at least one channel. This keeps them
// distinguishable under Near's per-channel tolerance even after JPEG loss and smoothing.
const QColor TopLeft(220, 30, 30), TopRight(30, 200, 40), BottomLeft(30, 40, 210), BottomRight(230, 220, 40);

// Quadrants are split by integer halves. For 48 x 32, x 0 to 23 is left and y 0 to 15 is top; x =
// 24 already counts as right.
QColor UprightColour(int x, int y, QSize upright) {
    const bool left = x < upright.width() / 2;
    const bool top = y < upright.height() / 2;
    if (top) return left ? TopLeft : TopRight;
    return left ? BottomLeft : BottomRight;
}

// Where the stored pixel (x, y) of a w x h picture is seen, by where the value puts the stored
// picture's first row and first column.
using TSeenAt = std::function<QPoint(int x, int y, int w, int h)>;

// Swapped marks the values 5 to 8, whose stored picture has width and height exchanged against the
// upright one. SeenAt always receives the stored size, not the upright size.
struct TOrientationCase {
    const char* Name;
    int Value;
    bool Swapped;
    TSeenAt SeenAt;
};

// Worked example for 6: the stored picture is 32 x 48, so stored pixel (0, 0) maps to (h - 1 - y,
// x) = (47, 0). That is the top right of the 48 x 32 upright picture, so the stored first row
// becomes the seen right column.
const TOrientationCase Cases[] = {
    {"1 top-left", 1, false, [](int x, int y, int, int) { return QPoint(x, y); }},
    {"2 top-right (mirrored)", 2, false, [](int x, int y, int w, int) { return QPoint(w - 1 - x, y); }},
    {"3 bottom-right", 3, false, [](int x, int y, int w, int h) { return QPoint(w - 1 - x, h - 1 - y); }},
    {"4 bottom-left (mirrored)", 4, false, [](int x, int y, int, int h) { return QPoint(x, h - 1 - y); }},
    {"5 left-top (mirrored)", 5, true, [](int x, int y, int, int) { return QPoint(y, x); }},
    {"6 right-top", 6, true, [](int x, int y, int, int h) { return QPoint(h - 1 - y, x); }},
    {"7 right-bottom (mirrored)", 7, true,
     [](int x, int y, int w, int h) { return QPoint(h - 1 - y, w - 1 - x); }},
    {"8 left-bottom", 8, true, [](int x, int y, int w, int) { return QPoint(y, w - 1 - x); }},
    // No tag at all: shown as stored.
    {"none", 0, false, [](int x, int y, int, int) { return QPoint(x, y); }},
};

// Finds the case whose row name matches. An unknown name falls back to the first case, so a typo
// in a row name would quietly test value 1 rather than fail.
const TOrientationCase& CaseNamed(const QString& name) {
    for (const TOrientationCase& c : Cases) {
        if (name == QLatin1String(c.Name)) return c;
    }
    return Cases[0];
}

// Upright size for values 1 to 4 and none, exchanged size for 5 to 8.
QSize StoredSize(const TOrientationCase& c) {
    return c.Swapped ? QSize(UprightHeight, UprightWidth) : QSize(UprightWidth, UprightHeight);
}

// Paints each stored pixel with the colour its seen position has in the upright picture. Only
// applying the right turn to the decoded result brings the four quadrants back. Scale multiplies
// both dimensions, and SeenAt is given the scaled stored size.
lumivo::test::Bytes StoredJpeg(const TOrientationCase& c, int scale) {
    const QSize stored = StoredSize(c) * scale;
    const QSize upright(UprightWidth * scale, UprightHeight * scale);
    return lumivo::test::EncodeJPEG(stored.width(), stored.height(), [&](int x, int y, uint8_t rgb[3]) {
        const QPoint seen = c.SeenAt(x, y, stored.width(), stored.height());
        const QColor colour = UprightColour(seen.x(), seen.y(), upright);
        rgb[0] = static_cast<uint8_t>(colour.red());
        rgb[1] = static_cast<uint8_t>(colour.green());
        rgb[2] = static_cast<uint8_t>(colour.blue());
    });
}

// The fixture as a file whose Exif data holds the case's Orientation (or none).
QString WriteFixture(const QTemporaryDir& folder, const TOrientationCase& c, int scale = 1) {
    // The name carries value and scale, so every case and scale gets its own file in the shared
    // folder, and a repeated row overwrites its own file.
    const QString path = folder.filePath(QStringLiteral("turned-%1-%2.jpg").arg(c.Value).arg(scale));
    const lumivo::test::Bytes bytes = StoredJpeg(c, scale);
    QFile file(path);
    // An empty path is returned if the file cannot be created, and the test's later load or
    // compare then fails.
    if (!file.open(QIODevice::WriteOnly)) return {};
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    file.close();
    // Exif is added only after the JPEG bytes are on disk, since SaveToGraphic writes into the
    // existing file.
    TExifData data;
    data.SetCameraMake("Lumivo");
    // The none case writes Exif data with no Orientation tag at all, which is different from
    // writing the value 1.
    if (c.Value != 0) data.SetOrientation(static_cast<TTiffOrientation>(c.Value));
    data.SaveToGraphic(QFile::encodeName(path).toStdString());
    return path;
}

// 40 per channel absorbs JPEG ringing and smoothing but stays below the gap between any two
// quadrant colours.
bool Near(QColor seen, QColor expected) {
    const int tolerance = 40;
    return qAbs(seen.red() - expected.red()) <= tolerance &&
           qAbs(seen.green() - expected.green()) <= tolerance &&
           qAbs(seen.blue() - expected.blue()) <= tolerance;
}

// The middle of each quadrant of the shown picture has that quadrant's colour.
void ExpectUpright(const QImage& shown) {
    QVERIFY(!shown.isNull());
    // A picture left in its stored portrait shape for values 5 to 8 fails here before any colour
    // is probed.
    QVERIFY2(shown.width() > shown.height(),
             qPrintable(QStringLiteral("%1 x %2").arg(shown.width()).arg(shown.height())));
    const int w = shown.width(), h = shown.height();
    // Probes sit at quarter points, the middle of each quadrant, away from the seams where scaling
    // blends neighbouring colours.
    const struct {
        QPoint At;
        QColor Expected;
        const char* Where;
    } probes[] = {
        {{w / 4, h / 4}, TopLeft, "top left"},
        {{3 * w / 4, h / 4}, TopRight, "top right"},
        {{w / 4, 3 * h / 4}, BottomLeft, "bottom left"},
        {{3 * w / 4, 3 * h / 4}, BottomRight, "bottom right"},
    };
    for (const auto& probe : probes) {
        const QColor seen = shown.pixelColor(probe.At);
        QVERIFY2(
            Near(seen, probe.Expected),
            qPrintable(
                QStringLiteral("%1: %2 instead of %3").arg(probe.Where, seen.name(), probe.Expected.name())));
    }
}

}  // namespace

class TOrientationTest : public QObject {
    Q_OBJECT
private:
    // Holds every fixture for the whole run and is removed with the test object.
    QTemporaryDir FFolder;

    // Adds one data row per entry of Cases, keyed by name. Each test gets its case back through
    // CaseNamed.
    static void AddCases() {
        QTest::addColumn<QString>("name");
        for (const TOrientationCase& c : Cases) QTest::newRow(c.Name) << QString::fromLatin1(c.Name);
    }

private slots:
    // Runs before any other slot, so no test writes into a folder that failed to be created.
    void initTestCase() { QVERIFY(FFolder.isValid()); }

    void fixturesCarryTheirOrientation_data() { AddCases(); }
    void fixturesCarryTheirOrientation() {
        QFETCH(QString, name);
        const TOrientationCase& c = CaseNamed(name);
        const QString path = WriteFixture(FFolder, c);
        // The none case expects 0, so PictureOrientation must report 0 when the tag is absent.
        QCOMPARE(static_cast<int>(PictureOrientation(path)), c.Value);
        // exiftool reads the same value, so the fixtures are what cameras write.
        if (!lumivo::test::OutsideReadersInstalled()) QSKIP("exiftool is not installed");
        QString read;
        for (const lumivo::test::TReadValue& value :
             lumivo::test::ExiftoolValues(QFile::encodeName(path).toStdString())) {
            // Only the IFD0 key counts. If it is absent, read stays empty, which is what the none
            // case expects.
            if (value.key == "EXIF:IFD0:Orientation") read = QString::fromStdString(value.value);
        }
        QCOMPARE(read, c.Value == 0 ? QString() : QString::number(c.Value));
    }

    void previewShowsThePictureUpright_data() { AddCases(); }
    void previewShowsThePictureUpright() {
        QFETCH(QString, name);
        const TOrientationCase& c = CaseNamed(name);
        const QString path = WriteFixture(FFolder, c);
        TSmoothImage control;
        control.resize(240, 180);
        QVERIFY(control.LoadPicture(path));
        QCOMPARE(control.PictureSize(), QSize(UprightWidth, UprightHeight));
        // Laid out by the upright size: 240 x 160, in the middle.
        QCOMPARE(control.DrawnRect(), QRect(0, 10, 240, 160));
        ExpectUpright(control.Picture());
        // Checks the pixels actually painted on screen as well as the held picture, so the turn
        // must also survive drawing.
        ExpectUpright(control.grab().toImage().copy(control.DrawnRect()));
    }

    // A picture larger than the control is decoded reduced; the reduction must follow the turn.
    void reducedPreviewShowsThePictureUpright_data() { AddCases(); }
    void reducedPreviewShowsThePictureUpright() {
        QFETCH(QString, name);
        const TOrientationCase& c = CaseNamed(name);
        // Scale 25 gives an upright picture of 1200 x 800. PictureSize still reports that full
        // size while the held picture is smaller, and the layout stays the same as at scale 1.
        const QString path = WriteFixture(FFolder, c, 25);
        TSmoothImage control;
        control.resize(240, 180);
        QVERIFY(control.LoadPicture(path));
        QCOMPARE(control.PictureSize(), QSize(UprightWidth * 25, UprightHeight * 25));
        QVERIFY(control.Picture().width() < UprightWidth * 25);
        QCOMPARE(control.DrawnRect(), QRect(0, 10, 240, 160));
        ExpectUpright(control.Picture());
    }

    void fileDialogPreviewShowsThePictureUpright_data() { AddCases(); }
    void fileDialogPreviewShowsThePictureUpright() {
        QFETCH(QString, name);
        const TOrientationCase& c = CaseNamed(name);
        // Scale 10 gives 480 x 320. Fitting into 200 x 150 takes min(200/480, 150/320) = 0.4167,
        // giving 200 x 133.3, which becomes 133. The size label shows the upright full size.
        const QString path = WriteFixture(FFolder, c, 10);
        TPreviewFileDialog dialog(nullptr, QStringLiteral("Datei wählen..."),
                                  QStringLiteral("JPEG Image (*.jpg)"), FFolder.path());
        // Emitting the signal stands for the user moving the selection onto the file.
        emit dialog.currentChanged(path);
        QCOMPARE(dialog.PreviewFile(), path);
        const QPixmap shown = dialog.findChild<QLabel*>(QStringLiteral("Preview"))->pixmap();
        // Fitted into the 200 x 150 box as seen.
        QCOMPARE(shown.size(), QSize(200, 133));
        ExpectUpright(shown.toImage());
        QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("PreviewSize"))->text(),
                 QString::fromUtf8("480 × 320"));
    }

    // A real photo stored on its side (450 x 600, Orientation 6) shows as the landscape it is, as
    // Qt's own reading of the tag turns it too.
    void realPhotoShowsAsQtTurnsIt() {
        const QString path =
            QString::fromStdString((lumivo::test::CorpusDir() / "jpeg" / "landscape_6.jpg").string());
        QCOMPARE(static_cast<int>(PictureOrientation(path)), 6);
        TSmoothImage control;
        control.resize(240, 180);
        QVERIFY(control.LoadPicture(path));
        // Stored 450 x 600 with value 6 turns to 600 x 450.
        QCOMPARE(control.PictureSize(), QSize(600, 450));
        // 600 x 450 fits 240 x 180 exactly at factor 0.4, so there is no margin.
        QCOMPARE(control.DrawnRect(), QRect(0, 0, 240, 180));

        QImageReader reader(path);
        reader.setAutoTransform(true);
        // Qt applies the tag itself through autoTransform, and the result is scaled to the
        // control's held size so the two can be compared pixel for pixel.
        const QImage byQt =
            reader.read()
                .convertToFormat(QImage::Format_RGB32)
                .scaled(control.Picture().size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        QCOMPARE(byQt.size(), control.Picture().size());
        const QImage shown = control.Picture().convertToFormat(QImage::Format_RGB32);
        qint64 difference = 0;
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x) {
                const QRgb a = shown.pixel(x, y), b = byQt.pixel(x, y);
                difference +=
                    qAbs(qRed(a) - qRed(b)) + qAbs(qGreen(a) - qGreen(b)) + qAbs(qBlue(a) - qBlue(b));
            }
        }
        // Mean absolute difference per channel over all pixels, on the 0 to 255 scale. Below 12
        // allows for different decoders and scalers, while a wrong turn would put other content
        // under most pixels.
        const double mean = static_cast<double>(difference) / (3.0 * shown.width() * shown.height());
        QVERIFY2(mean < 12, qPrintable(QString::number(mean)));
    }

    void summaryThumbnailIsUpright_data() { AddCases(); }
    void summaryThumbnailIsUpright() {
        QFETCH(QString, name);
        const TOrientationCase& c = CaseNamed(name);
        // Scale 2 gives a 96 x 64 upright thumbnail, loaded from memory without a file. The
        // orientation is set on the Exif data, not on the thumbnail.
        const lumivo::test::Bytes bytes = StoredJpeg(c, 2);
        TJPEGImage thumbnail;
        thumbnail.LoadFromStream(*lumivo::test::StreamOf(bytes));
        TExifData data;
        data.SetThumbnail(&thumbnail);
        if (c.Value != 0) data.SetOrientation(static_cast<TTiffOrientation>(c.Value));
        TExifSummaryDialog dialog(nullptr, &data);
        auto* image = dialog.findChild<TSmoothImage*>(QStringLiteral("Image_Thumbnail"));
        QVERIFY(image != nullptr);
        QCOMPARE(image->PictureSize(), QSize(UprightWidth * 2, UprightHeight * 2));
        ExpectUpright(image->Picture());
    }
};

// Runs every private slot of the test object in order, returning 0 only when none failed.
int RunOrientationTests(int argc, char** argv) {
    TOrientationTest test;
    return QTest::qExec(&test, argc, argv);
}

}  // namespace lumivo::app::test

#include "orientation_test.moc"
