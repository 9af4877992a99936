/*
 * Qt Test checks of the EXIF summary: SummaryFieldTexts is run case by case on a TExifData filled
 * with only a few tags, then a TExifSummaryDialog is built and its line edits, captions, geometry,
 * thumbnail painting and closing keys are checked. initTestCase swaps the process-wide
 * FormatSettings for German date settings before any slot runs, and cleanupTestCase restores them.
 * Date expectations such as "24.12.2023 18:30:05" rely on that order. TField, AllTexts and
 * FieldLayouts share one display order, and RunSummaryDialogTests runs the class through
 * QTest::qExec.
 */
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <array>
#include <cstring>
#include <functional>

#include "app/exif_summary_dialog.h"
#include "app/smooth_image.h"
#include "exif/model/exif_section.h"
#include "exif/platform/date_time.h"
#include "exif/tiff/tag_ids.h"
#include "support/jpeg_fixtures.h"
#include "widget_tests.h"

namespace lumivo::app::test {

namespace {

// Field indexes in display order.
enum TField {
    // Each value indexes the 13-element array returned by SummaryFieldTexts, so this order must
    // stay in step with AllTexts and FieldLayouts.
    Make,
    Model,
    Lens,
    Software,
    Date,
    Exposure,
    Aperture,
    Focal,
    Flash,
    Bias,
    Size,
    Resolution,
    Colour
};

// One FieldText row. Fill sets only the tags the case needs on a fresh TExifData, and Expected is
// the UTF-8 text of the single field at Field.
struct TFieldCase {
    const char* Name;
    std::function<void(TExifData&)> Fill;
    TField Field;
    const char* Expected;
};

// Joined fields keep their separators when a part is missing. A lens model alone gives " EF50mm",
// and no focal length gives " ()". Absent colour space, flash and date give an empty string
// instead.
const TFieldCase FieldCases[] = {
    {"no lens", [](TExifData&) {}, Lens, " "},
    {"lens make and model",
     [](TExifData& d) {
         d.SetLensMake("Zeiss");
         d.SetLensModel("Planar 50");
     },
     Lens, "Zeiss Planar 50"},
    {"lens model only", [](TExifData& d) { d.SetLensModel("EF50mm"); }, Lens, " EF50mm"},
    // Cameras pad the field with zeros and leave a stray byte behind them.
    {"model padded with zeros",
     [](TExifData& d) {
         // Writes an 8-byte ASCII tag by hand so the bytes after the first zero stay in the raw
         // data. Expecting "ION230" shows the text ends at the first zero.
         TExifTag* tag = d.GetSection(esGeneral).FindOrAdd(ttModel, tdAscii, 8);
         std::memcpy(tag->DataBytes(), "ION230\0F", 8);
     },
     Model, "ION230"},
    {"focal length without 35 mm",
     [](TExifData& d) {
         d.SetFocalLength({50, 1});
     },
     Focal, "50 ()"},
    {"focal length with 35 mm",
     [](TExifData& d) {
         d.SetFocalLength({50, 1});
         d.SetFocalLengthIn35mmFilm(TWordTagValue(75));
     },
     Focal, "50 (75)"},
    {"no focal length", [](TExifData&) {}, Focal, " ()"},
    {"fractional focal length",
     [](TExifData& d) {
         // A focal length of 185/10 is shown as the fraction, not as 18.5, while 50/1 shows as 50.
         d.SetFocalLength({185, 10});
     },
     Focal, "185/10 ()"},
    {"missing size", [](TExifData&) {}, Size, " x "},
    {"size",
     [](TExifData& d) {
         d.SetExifImageWidth(TLongWordTagValue(4000));
         d.SetExifImageHeight(TLongWordTagValue(3000));
     },
     Size, "4000 x 3000"},
    {"width only", [](TExifData& d) { d.SetExifImageWidth(TLongWordTagValue(640)); }, Size, "640 x "},
    {"resolution",
     [](TExifData& d) {
         d.Resolution().SetX({72, 1});
         d.Resolution().SetY({72, 1});
     },
     Resolution, "72 / 72"},
    {"missing resolution", [](TExifData&) {}, Resolution, " / "},
    {"colour space sRGB", [](TExifData& d) { d.SetColorSpace(1); }, Colour, "sRGB"},
    {"colour space Adobe RGB", [](TExifData& d) { d.SetColorSpace(2); }, Colour, "Adobe RGB"},
    {"colour space wide gamut", [](TExifData& d) { d.SetColorSpace(0xFFFD); }, Colour, "Wide gamut RGB"},
    {"colour space ICC profile", [](TExifData& d) { d.SetColorSpace(0xFFFE); }, Colour, "ICC profile"},
    {"colour space uncalibrated", [](TExifData& d) { d.SetColorSpace(0xFFFF); }, Colour, "Uncalibrated"},
    {"colour space 3", [](TExifData& d) { d.SetColorSpace(3); }, Colour, ""},
    {"no colour space", [](TExifData&) {}, Colour, ""},
    {"flash unknown", [](TExifData& d) { d.Flash().SetMode(efUnknown); }, Flash, ""},
    {"no flash tag", [](TExifData&) {}, Flash, ""},
    {"flash fired", [](TExifData& d) { d.Flash().SetMode(efCompulsoryFire); }, Flash, "Ein"},
    {"flash suppressed", [](TExifData& d) { d.Flash().SetMode(efCompulsorySuppression); }, Flash, "Aus"},
    {"flash auto", [](TExifData& d) { d.Flash().SetMode(efAuto); }, Flash, "Auto"},
    {"negative exposure bias",
     [](TExifData& d) {
         // The sign stays in front of the fraction, giving -1/3. A denominator of 1 gives the
         // whole number, as the next case shows.
         d.SetExposureBiasValue({-1, 3});
     },
     Bias, "-1/3"},
    {"exposure bias of whole steps",
     [](TExifData& d) {
         d.SetExposureBiasValue({2, 1});
     },
     Bias, "2"},
    {"no date", [](TExifData&) {}, Date, ""},
    {"date at midnight", [](TExifData& d) { d.SetDateTime(TDateTimeTagValue(EncodeDate(2024, 2, 29))); },
     Date, "29.02.2024"},
};

// German dates, as the process would have them under a German locale.
TFormatSettings GermanDates() {
    // The '/' in ShortDateFormat is replaced by DateSeparator, so 2024-02-29 shows as 29.02.2024.
    // In LongTimeFormat, "nn" gives the minutes, as 18:30:05 shows.
    TFormatSettings settings;
    settings.DateSeparator = '.';
    settings.ShortDateFormat = "dd/mm/yyyy";
    settings.LongTimeFormat = "hh:nn:ss";
    return settings;
}

// Gives every summarised tag a distinct value, so each AllTexts row can only match its own field.
// No thumbnail is set.
void FillAll(TExifData& d) {
    d.SetCameraMake("Canon");
    d.SetCameraModel("Canon EOS 5D");
    d.SetLensMake("Canon");
    d.SetLensModel("EF24-105mm f/4L");
    d.SetSoftware("Firmware 1.1.1");
    // 18:30:05 is not midnight, so the expected text has the time after the date. A value at
    // exactly midnight shows the date alone.
    d.SetDateTime(TDateTimeTagValue(EncodeDateTime({2023, 12, 24, 18, 30, 5, 0})));
    d.SetExposureTime({1, 250});
    d.SetFNumber({8, 1});
    d.SetFocalLength({50, 1});
    d.SetFocalLengthIn35mmFilm(TWordTagValue(75));
    d.Flash().SetMode(efCompulsorySuppression);
    d.SetExposureBiasValue({-2, 3});
    d.SetExifImageWidth(TLongWordTagValue(4368));
    d.SetExifImageHeight(TLongWordTagValue(2912));
    d.Resolution().SetX({72, 1});
    // X and Y differ (72 and 300), so swapped resolution axes would be caught.
    d.Resolution().SetY({300, 1});
    d.SetColorSpace(1);
}

// Expected texts for FillAll's data, in TField order. The lens joins make and model with a space,
// the f-number 8/1 shows as 8, and a bias of -2/3 stays a fraction.
const std::array<QString, 13> AllTexts = {
    "Canon",
    "Canon EOS 5D",
    "Canon EF24-105mm f/4L",
    "Firmware 1.1.1",
    "24.12.2023 18:30:05",
    "1/250",
    "8",
    "50 (75)",
    "Aus",
    "-2/3",
    "4368 x 2912",
    "72 / 300",
    "sRGB",
};

// Object name of a field's QLineEdit and the German caption of the QLabel whose buddy it is.
struct TFieldLayout {
    const char* Edit;
    const char* Caption;
};

// Rows in TField order. FieldGeometryAndCaptions expects these edits stacked from y 24 in 30-pixel
// steps.
const TFieldLayout FieldLayouts[] = {
    {"Edit_CameraMake", "Hersteller:"},
    {"Edit_CameraModel", "Modell:"},
    {"Edit_LensModel", "Objektiv:"},
    {"Edit_Software", "Software:"},
    {"Edit_DateTime", "Aufnahmedatum:"},
    {"Edit_ExposureTime", "Verschlusszeit:"},
    {"Edit_FNumber", "Blende:"},
    {"Edit_Focal", "Brennweite:"},
    {"Edit_Flash", "Blitz:"},
    {"Edit_ExposureBias", "Belichtung:"},
    {"Edit_Size", "Bildgröße:"},
    {"Edit_Resolution", "Auflösung:"},
    {"Edit_ColorSpace", "Farbdarstellung:"},
};

// A one-colour JPEG as the container's thumbnail.
void SetThumbnail(TExifData& d, int width, int height, QColor colour) {
    // The pixel callback ignores its coordinates, so every pixel gets the same colour.
    const lumivo::test::Bytes bytes = lumivo::test::EncodeJPEG(width, height, [&](int, int, uint8_t rgb[3]) {
        rgb[0] = static_cast<uint8_t>(colour.red());
        rgb[1] = static_cast<uint8_t>(colour.green());
        rgb[2] = static_cast<uint8_t>(colour.blue());
    });
    TJPEGImage thumbnail;
    // The encoded bytes are decoded into a TJPEGImage before it is given to the container.
    thumbnail.LoadFromStream(*lumivo::test::StreamOf(bytes));
    d.SetThumbnail(&thumbnail);
}

// JPEG compression shifts colours slightly, so each channel may differ by up to 24 from the colour
// asked for.
bool Near(QRgb pixel, QColor colour) {
    const int tolerance = 24;
    return qAbs(qRed(pixel) - colour.red()) <= tolerance &&
           qAbs(qGreen(pixel) - colour.green()) <= tolerance &&
           qAbs(qBlue(pixel) - colour.blue()) <= tolerance;
}

}  // namespace

class TSummaryDialogTest : public QObject {
    Q_OBJECT
private slots:
    // Saved first so cleanupTestCase can put it back for the test classes that run after this one
    // in the same executable.
    void initTestCase() {
        FSavedSettings = FormatSettings();
        FormatSettings() = GermanDates();
    }
    void cleanupTestCase() { FormatSettings() = FSavedSettings; }

    // Each row carries only an index into FieldCases, and FieldText looks the case up again from
    // it.
    void FieldText_data() {
        QTest::addColumn<int>("index");
        for (int i = 0; i < static_cast<int>(std::size(FieldCases)); ++i)
            QTest::newRow(FieldCases[i].Name) << i;
    }
    void FieldText() {
        QFETCH(int, index);
        const TFieldCase& c = FieldCases[index];
        TExifData data;
        c.Fill(data);
        // fromUtf8 keeps any non-ASCII letters in the expected text intact.
        QCOMPARE(SummaryFieldTexts(&data)[c.Field], QString::fromUtf8(c.Expected));
    }

    void AllFieldsInOrder() {
        TExifData data;
        FillAll(data);
        // Checks the text function and the dialog built from the same data, so the edit named in
        // FieldLayouts[i] must show AllTexts[i].
        const std::array<QString, 13> texts = SummaryFieldTexts(&data);
        TExifSummaryDialog dialog(nullptr, &data);
        for (std::size_t i = 0; i < AllTexts.size(); ++i) {
            QCOMPARE(texts[i], AllTexts[i]);
            auto* edit = dialog.findChild<QLineEdit*>(QString::fromLatin1(FieldLayouts[i].Edit));
            QVERIFY2(edit != nullptr, FieldLayouts[i].Edit);
            QCOMPARE(edit->text(), AllTexts[i]);
        }
    }

    void NoContainerLeavesEverythingEmpty() {
        // A null container gives 13 empty texts. The dialog also accepts null, leaving every edit
        // empty and the thumbnail picture null.
        for (const QString& text : SummaryFieldTexts(nullptr)) QVERIFY(text.isEmpty());
        TExifSummaryDialog dialog(nullptr, nullptr);
        for (const TFieldLayout& field : FieldLayouts) {
            QCOMPARE(dialog.findChild<QLineEdit*>(QString::fromLatin1(field.Edit))->text(), QString());
        }
        QVERIFY(dialog.findChild<TSmoothImage*>(QStringLiteral("Image_Thumbnail"))->Picture().isNull());
    }

    void FieldGeometryAndCaptions() {
        TExifData data;
        TExifSummaryDialog dialog(nullptr, &data);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("EXIF-Daten"));
        // Equal minimum and maximum sizes mean the dialog cannot be resized from its 577 x 425.
        QCOMPARE(dialog.size(), QSize(577, 425));
        QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
        QCOMPARE(dialog.font().pixelSize(), 13);

        // Each edit sits 30 pixels below the one before it, so the 13th starts at 24 + 12 * 30 =
        // 384, the same top as the OK button.
        int top = 24;
        for (const TFieldLayout& field : FieldLayouts) {
            auto* edit = dialog.findChild<QLineEdit*>(QString::fromLatin1(field.Edit));
            QVERIFY2(edit != nullptr, field.Edit);
            QCOMPARE(edit->geometry(), QRect(120, top, 260, 24));
            QVERIFY(edit->isReadOnly());
            // The fields are read-only and take no Tab focus, so tabbing skips them.
            QVERIFY(!(edit->focusPolicy() & Qt::TabFocus));
            // The caption labels its own field, to the field's left.
            QLabel* caption = nullptr;
            // The caption is found through its buddy, not by name. If several labels name this
            // edit as buddy, the last one found is kept.
            for (auto* label : dialog.findChildren<QLabel*>()) {
                if (label->buddy() == edit) caption = label;
            }
            QVERIFY2(caption != nullptr, field.Edit);
            QCOMPARE(caption->text(), QString::fromUtf8(field.Caption));
            QVERIFY(caption->geometry().right() < 120);
            // The caption text must fit its label's width in the dialog's 13-pixel font, so no
            // German caption is clipped.
            QVERIFY(caption->fontMetrics().horizontalAdvance(caption->text()) <= caption->width());
            QCOMPARE(caption->geometry().center().y(), edit->geometry().center().y());
            top += 30;
        }

        auto* ok = dialog.findChild<QPushButton*>(QStringLiteral("Button_OK"));
        QVERIFY(ok != nullptr);
        QCOMPARE(ok->geometry(), QRect(465, 384, 95, 25));
        QCOMPARE(ok->text(), QStringLiteral("OK"));
        QVERIFY(ok->isDefault());
        // The image box lies 2 pixels inside the frame shape on each side: 398 + 2 = 400, and 164
        // - 4 = 160.
        QCOMPARE(dialog.findChild<QWidget*>(QStringLiteral("Image_Thumbnail"))->geometry(),
                 QRect(400, 26, 160, 120));
        QCOMPARE(dialog.findChild<QWidget*>(QStringLiteral("Shape_Thumbnail"))->geometry(),
                 QRect(398, 24, 164, 124));
    }

    // Scaled to fit the 160 x 120 box, keeping the aspect ratio. 80x60 doubles to fill it. 40x60
    // doubles to 80x120, left at 400 + (160 - 80) / 2 = 440. 320x120 halves to 160x60, top at 26 +
    // (120 - 60) / 2 = 56.
    void Thumbnail_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRect>("shown");
        // Enlarged to the whole box, or centred at the box's height.
        QTest::newRow("small, same shape") << QSize(80, 60) << QRect(400, 26, 160, 120);
        QTest::newRow("tall") << QSize(40, 60) << QRect(440, 26, 80, 120);
        QTest::newRow("large and wide") << QSize(320, 120) << QRect(400, 56, 160, 60);
    }
    void Thumbnail() {
        QFETCH(QSize, size);
        QFETCH(QRect, shown);
        const QColor red(220, 30, 30);
        TExifData data;
        SetThumbnail(data, size.width(), size.height(), red);
        TExifSummaryDialog dialog(nullptr, &data);
        // grab renders the dialog into a pixmap without showing it, so pixels can be read
        // directly.
        const QImage shot = dialog.grab().toImage();
        const QColor background = dialog.palette().color(QPalette::Window);

        QVERIFY(Near(shot.pixel(shown.center()), red));
        // The corner samples sit 2 pixels inside the picture to stay clear of scaling blur at its
        // edge.
        QVERIFY(Near(shot.pixel(shown.topLeft() + QPoint(2, 2)), red));
        QVERIFY(Near(shot.pixel(shown.bottomRight() - QPoint(2, 2)), red));
        // Beside the picture inside the box: the dialog's background.
        if (shown.left() > 400) QCOMPARE(QColor(shot.pixel(405, 86)), background);
        if (shown.top() > 26) QCOMPARE(QColor(shot.pixel(480, 30)), background);
        // These are the frame shape's own corner pixels: 398 + 164 - 1 = 561 and 24 + 124 - 1 =
        // 147. The frame is drawn in grey (112, 112, 110).
        QCOMPARE(QColor(shot.pixel(398, 24)), QColor(112, 112, 110));
        QCOMPARE(QColor(shot.pixel(561, 147)), QColor(112, 112, 110));
        // Reading the summary does not change the container.
        QCOMPARE(data.Thumbnail().Width(), size.width());
    }

    // FillAll sets no thumbnail, and the dialog leaves HasThumbnail false. The box's corners and
    // centre show the window background, while the frame edges at x 398 and y 147 stay grey.
    void WithoutThumbnailTheFrameStaysEmpty() {
        TExifData data;
        FillAll(data);
        TExifSummaryDialog dialog(nullptr, &data);
        QVERIFY(!data.HasThumbnail());
        const QImage shot = dialog.grab().toImage();
        const QColor background = dialog.palette().color(QPalette::Window);
        for (QPoint at : {QPoint(400, 26), QPoint(480, 86), QPoint(559, 145)})
            QCOMPARE(QColor(shot.pixel(at)), background);
        QCOMPARE(QColor(shot.pixel(398, 86)), QColor(112, 112, 110));
        QCOMPARE(QColor(shot.pixel(480, 147)), QColor(112, 112, 110));
    }

    // Return and Enter accept and Escape rejects, both when the key goes to the dialog and when it
    // goes to a read-only edit.
    void KeysClose_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("onField");
        QTest::addColumn<int>("result");
        QTest::newRow("Return") << int(Qt::Key_Return) << false << int(QDialog::Accepted);
        QTest::newRow("Enter") << int(Qt::Key_Enter) << false << int(QDialog::Accepted);
        QTest::newRow("Return in a field") << int(Qt::Key_Return) << true << int(QDialog::Accepted);
        QTest::newRow("Escape") << int(Qt::Key_Escape) << false << int(QDialog::Rejected);
        QTest::newRow("Escape in a field") << int(Qt::Key_Escape) << true << int(QDialog::Rejected);
    }
    void KeysClose() {
        QFETCH(int, key);
        QFETCH(bool, onField);
        QFETCH(int, result);
        TExifData data;
        TExifSummaryDialog dialog(nullptr, &data);
        // Starts from -1, which is neither Accepted nor Rejected, so the final compare proves the
        // key set the result.
        dialog.setResult(-1);
        // Shown first so that isVisible can turn false when the key closes the dialog.
        dialog.show();
        QWidget* target = &dialog;
        if (onField) target = dialog.findChild<QLineEdit*>(QStringLiteral("Edit_CameraMake"));
        QTest::keyClick(target, static_cast<Qt::Key>(key));
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), result);
    }

    void OkButtonCloses() {
        TExifSummaryDialog dialog(nullptr, nullptr);
        dialog.show();
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("Button_OK")), Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

private:
    // Process-wide format settings in force before initTestCase, restored by cleanupTestCase.
    TFormatSettings FSavedSettings;
};

// Called by widgets_main.cpp. The qExec result is nonzero when any test slot fails.
int RunSummaryDialogTests(int argc, char** argv) {
    TSummaryDialogTest test;
    return QTest::qExec(&test, argc, argv);
}

}  // namespace lumivo::app::test

#include "summary_dialog_test.moc"
