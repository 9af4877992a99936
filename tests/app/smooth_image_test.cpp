/*
 * Checks how TSmoothImage lays out and paints a picture. SmoothImageRect is tested as pure
 * arithmetic from picture size, control size and the Stretch, Center and FitToImage flags, and the
 * control's DrawnRect must agree with it. Painting is checked by grabbing the widget and reading
 * pixels of a picture whose left half is red and right half blue, so position, clipping,
 * background and transparency show up as colours. Loading is checked for JPEG, unreadable input,
 * the other written formats, and large pictures held smaller than their stored size.
 */
#include "app/smooth_image.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <string_view>

#include "support/jpeg_fixtures.h"
#include "support/picture_makers.h"
#include "widget_tests.h"

namespace lumivo::app::test {

namespace {

// Left half red, right half blue: both halves must show up, on their own sides.
QImage TwoColourPicture(int width, int height) {
    // Pixels with x below width / 2 are red and the rest blue. For a width of 400 the seam lies
    // between columns 199 and 200; for an odd width such as 5 the blue part is one column wider.
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            picture.setPixel(x, y, x < width / 2 ? qRgb(255, 0, 0) : qRgb(0, 0, 255));
    }
    return picture;
}

// Renders the whole widget afresh for each pixel read.
QRgb PixelAt(QWidget& widget, QPoint at) {
    return widget.grab().toImage().pixel(at);
}

}  // namespace

class TSmoothImageTest : public QObject {
    Q_OBJECT
private slots:
    void DrawnRectangle_data() {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSize>("control");
        QTest::addColumn<bool>("stretch");
        QTest::addColumn<bool>("center");
        QTest::addColumn<bool>("fitToImage");
        QTest::addColumn<QRect>("expected");

        const QSize preview(240, 180);
        // Fitting takes the smaller of the two scales: 400 x 200 into 240 x 180 gives min(0.6,
        // 0.9) = 0.6, so 240 x 120, centred at y = (180 - 120) / 2 = 30.
        QTest::newRow("wide") << QSize(400, 200) << preview << true << true << false
                              << QRect(0, 30, 240, 120);
        QTest::newRow("tall") << QSize(200, 400) << preview << true << true << false << QRect(75, 0, 90, 180);
        QTest::newRow("square") << QSize(100, 100) << preview << true << true << false
                                << QRect(30, 0, 180, 180);
        // Covering takes the larger scale instead: max(0.6, 0.9) = 0.9 gives 360 x 180 at x = (240
        // - 360) / 2 = -60, so the picture overflows both sides by 60.
        QTest::newRow("wide, covering")
            << QSize(400, 200) << preview << true << true << true << QRect(-60, 0, 360, 180);
        QTest::newRow("tall, covering")
            << QSize(200, 400) << preview << true << true << true << QRect(0, -150, 240, 480);
        QTest::newRow("small, stretched")
            << QSize(120, 60) << preview << true << true << false << QRect(0, 30, 240, 120);
        // Without Stretch a smaller picture keeps its own 120 x 60, centred at (60, 60), while a
        // larger one is still reduced to fit, 4000 x 3000 to 240 x 180.
        QTest::newRow("small, own size")
            << QSize(120, 60) << preview << false << true << false << QRect(60, 60, 120, 60);
        QTest::newRow("small tall, own size")
            << QSize(60, 120) << preview << false << true << false << QRect(90, 30, 60, 120);
        QTest::newRow("large, reduced without stretching")
            << QSize(4000, 3000) << preview << false << true << false << QRect(0, 0, 240, 180);
        // Without Center the rectangle starts at the control's corner. In the next row, 300 x 400
        // in 100 x 240, the expected 99 x 133 leaves offsets of 0.5 and 53.5, which appear as 1
        // and 54.
        QTest::newRow("not centred") << QSize(400, 200) << preview << true << false << false
                                     << QRect(0, 0, 240, 120);
        // The target is limited by the width here, and its height truncates before the drawn width does.
        QTest::newRow("tall in a narrow control")
            << QSize(300, 400) << QSize(100, 240) << true << true << false << QRect(1, 54, 99, 133);
        // A picture with no width or no height, or one whose fitted width comes to nothing (1 x
        // 1000 scaled by 0.18), gives an empty rectangle, and the covering mode is expected to
        // give one too.
        QTest::newRow("empty picture") << QSize(0, 0) << preview << true << true << false << QRect();
        QTest::newRow("no height") << QSize(100, 0) << preview << true << true << false << QRect();
        QTest::newRow("too narrow to draw") << QSize(1, 1000) << preview << true << true << false << QRect();
        QTest::newRow("too narrow to cover") << QSize(1, 1000) << preview << true << true << true << QRect();
    }
    void DrawnRectangle() {
        QFETCH(QSize, picture);
        QFETCH(QSize, control);
        QFETCH(bool, stretch);
        QFETCH(bool, center);
        QFETCH(bool, fitToImage);
        QFETCH(QRect, expected);
        TSmoothImageLayout layout;
        layout.Stretch = stretch;
        layout.Center = center;
        layout.FitToImage = fitToImage;
        QCOMPARE(SmoothImageRect(picture, control, layout), expected);
    }

    // DrawnRect follows the same arithmetic for the control's size: empty before any picture, (75,
    // 0, 90, 180) for 200 x 400. SetFitToImage alone moves it to (0, -150, 240, 480) without
    // setting the picture again.
    void ControlDrawsWhereTheArithmeticSays() {
        TSmoothImage control;
        control.resize(240, 180);
        QCOMPARE(control.DrawnRect(), QRect());
        control.SetPicture(TwoColourPicture(200, 400));
        QCOMPARE(control.DrawnRect(), QRect(75, 0, 90, 180));
        control.SetFitToImage(true);
        QCOMPARE(control.DrawnRect(), QRect(0, -150, 240, 480));
        control.ClearPicture();
        QCOMPARE(control.DrawnRect(), QRect());
    }

    // With the picture at (0, 30, 240, 120), rows 10 and 170 lie above and below it and show the
    // brush colour. The point (1, 31) sits just inside the top-left corner and must already be
    // red.
    void PaintsBackgroundAroundThePicture() {
        TSmoothImage control;
        control.resize(240, 180);
        control.SetBrushColor(Qt::black);
        control.SetPicture(TwoColourPicture(400, 200));
        const QImage shot = control.grab().toImage();
        QCOMPARE(shot.pixel(120, 10), qRgb(0, 0, 0));
        QCOMPARE(shot.pixel(120, 170), qRgb(0, 0, 0));
        QCOMPARE(shot.pixel(40, 90), qRgb(255, 0, 0));
        QCOMPARE(shot.pixel(200, 90), qRgb(0, 0, 255));
        QCOMPARE(shot.pixel(1, 31), qRgb(255, 0, 0));
    }

    void CoveringPictureIsClipped() {
        TSmoothImage control;
        control.resize(240, 180);
        control.SetBrushColor(Qt::black);
        control.SetFitToImage(true);
        // Drawn 360 wide from -60: its middle, where the halves meet, is the control's middle.
        control.SetPicture(TwoColourPicture(400, 200));
        const QImage shot = control.grab().toImage();
        // The covering picture leaves no brush showing: even the corners show red and blue.
        QCOMPARE(shot.pixel(0, 0), qRgb(255, 0, 0));
        QCOMPARE(shot.pixel(239, 179), qRgb(0, 0, 255));
        QCOMPARE(shot.pixel(115, 90), qRgb(255, 0, 0));
        QCOMPARE(shot.pixel(125, 90), qRgb(0, 0, 255));
    }

    // With no picture the whole area, corners and middle, is filled with the brush colour.
    void EmptyControlShowsOnlyItsColour() {
        TSmoothImage control;
        control.resize(240, 180);
        control.SetBrushColor(QColor(10, 20, 30));
        for (QPoint at : {QPoint(0, 0), QPoint(120, 90), QPoint(239, 179)}) {
            QCOMPARE(PixelAt(control, at), qRgb(10, 20, 30));
        }
    }

    // The control sits at (30, 10) in its parent, so its picture spans parent rows 40 to 160. The
    // parent points (150, 20) and (150, 180) fall inside the control but outside the picture, and
    // they must show the parent's green rather than the black brush.
    void TransparentControlShowsItsParent() {
        QWidget parent;
        parent.resize(300, 200);
        QPalette green = parent.palette();
        green.setColor(QPalette::Window, QColor(0, 128, 0));
        parent.setPalette(green);
        parent.setAutoFillBackground(true);
        auto* control = new TSmoothImage(&parent);
        control->setGeometry(30, 10, 240, 180);
        control->SetBrushColor(Qt::black);
        control->SetTransparent(true);
        control->SetPicture(TwoColourPicture(400, 200));
        const QImage shot = parent.grab().toImage();
        // Above and below the picture, inside the control.
        QCOMPARE(shot.pixel(150, 20), qRgb(0, 128, 0));
        QCOMPARE(shot.pixel(150, 180), qRgb(0, 128, 0));
        QCOMPARE(shot.pixel(70, 100), qRgb(255, 0, 0));
        QCOMPARE(shot.pixel(230, 100), qRgb(0, 0, 255));
    }

    void LoadsPictureFiles() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString jpeg = folder.filePath(QStringLiteral("picture.jpg"));
        const lumivo::test::Bytes bytes = lumivo::test::EncodeJPEG(64, 48, [](int, int, uint8_t rgb[3]) {
            rgb[0] = 200;
            rgb[1] = 40;
            rgb[2] = 40;
        });
        QFile file(jpeg);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
        file.close();
        const QString garbage = folder.filePath(QStringLiteral("garbage.jpg"));
        QFile other(garbage);
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.write("not a picture");
        other.close();

        TSmoothImage control;
        control.resize(240, 180);
        QVERIFY(control.LoadPicture(jpeg));
        QCOMPARE(control.Picture().size(), QSize(64, 48));
        // JPEG is lossy, so the solid (200, 40, 40) picture is checked with a tolerance rather
        // than as an exact colour.
        const QColor middle = QColor::fromRgb(PixelAt(control, QPoint(120, 90)));
        QVERIFY2(middle.red() > 180 && middle.green() < 70 && middle.blue() < 70, qPrintable(middle.name()));

        // What cannot be read leaves the shown picture alone.
        QVERIFY(!control.LoadPicture(garbage));
        QVERIFY(!control.LoadPicture(folder.filePath(QStringLiteral("missing.jpg"))));
        QCOMPARE(control.Picture().size(), QSize(64, 48));
    }

    // Every format the program writes into is shown; Qt reads no HEIF or AVIF here, which libheif
    // decodes for the preview.
    void ExportedPicturesAreShown() {
        if (!lumivo::test::PictureToolsInstalled()) QSKIP("heif-enc and ImageMagick make the pictures");
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        for (const char* kind : {"png", "webp", "tif", "heic", "avif"}) {
            const QString name = folder.filePath(QStringLiteral("bild.") + QLatin1String(kind));
            lumivo::test::Bytes bytes;
            // PlainPicture may throw when making a picture fails; QFAIL inside the catch ends this
            // test with the exception's text.
            try {
                bytes = lumivo::test::PlainPicture(kind);
            } catch (const std::exception& e) {
                QFAIL(e.what());
            }
            QFile file(name);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
            file.close();
            TSmoothImage control;
            control.resize(240, 180);
            QVERIFY2(control.LoadPicture(name), kind);
            // The TIFF fixture is expected at 320 x 240 and every other kind at 64 x 48.
            QCOMPARE(control.Picture().size(), std::string_view(kind) == "tif" ? QSize(320, 240) : QSize(64, 48));
        }
    }

    void LargePicturesAreDecodedOnlyAsLargeAsShown() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString jpeg = folder.filePath(QStringLiteral("large.jpg"));
        const lumivo::test::Bytes bytes =
            lumivo::test::EncodeJPEG(2000, 1000, [](int x, int, uint8_t rgb[3]) {
                rgb[0] = x < 1000 ? 220 : 20;
                rgb[1] = 40;
                rgb[2] = x < 1000 ? 20 : 220;
            });
        QFile file(jpeg);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
        file.close();

        TSmoothImage control;
        control.resize(240, 180);
        QVERIFY(control.LoadPicture(jpeg));
        // PictureSize keeps the stored 2000 x 1000, which the layout uses, while the held Picture
        // is narrower.
        QCOMPARE(control.PictureSize(), QSize(2000, 1000));
        QVERIFY(control.Picture().width() < 2000);
        // Laid out as the whole picture: 240 x 120 in the middle, red left, blue right.
        QCOMPARE(control.DrawnRect(), QRect(0, 30, 240, 120));
        // Control x 60 and 180 map to picture columns 500 and 1500, well inside the red and blue
        // halves.
        const QColor left = QColor::fromRgb(PixelAt(control, QPoint(60, 90)));
        const QColor right = QColor::fromRgb(PixelAt(control, QPoint(180, 90)));
        QVERIFY2(left.red() > 180 && left.blue() < 70, qPrintable(left.name()));
        QVERIFY2(right.blue() > 180 && right.red() < 70, qPrintable(right.name()));
    }
};

// Runs every private slot of this class with QTest::qExec; zero means no test failed.
int RunSmoothImageTests(int argc, char** argv) {
    TSmoothImageTest test;
    return QTest::qExec(&test, argc, argv);
}

}  // namespace lumivo::app::test

#include "smooth_image_test.moc"
