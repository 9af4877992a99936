/*
 * Shows a picture's Exif summary in a fixed-size dialog: a framed, upright thumbnail and thirteen
 * captioned read-only fields. SummaryFieldTexts turns the container into thirteen strings in the
 * order of Fields. The constructor then sizes the caption column to its widest caption and sets
 * each field beside its caption, one row every 30 pixels. The thumbnail is decoded from the
 * embedded JPEG bytes; if that fails, its frame stays empty.
 */
#include "app/exif_summary_dialog.h"

#include <QByteArrayView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <algorithm>

#include "app/font_fit.h"
#include "app/picture_orientation.h"
#include "app/smooth_image.h"

namespace lumivo::app {

namespace {

// Name builds the object names ("Label_" and "Edit_" plus Name); Caption is the text shown left of
// the field.
struct TFieldPlace {
    const char* Name;
    const char* Caption;
};

// In display order; the n-th field sits at top 24 + 30 n.
constexpr std::array<TFieldPlace, 13> Fields = {{
    {"CameraMake", "Hersteller:"},
    {"CameraModel", "Modell:"},
    {"LensModel", "Objektiv:"},
    {"Software", "Software:"},
    {"DateTime", "Aufnahmedatum:"},
    {"ExposureTime", "Verschlusszeit:"},
    {"FNumber", "Blende:"},
    {"Focal", "Brennweite:"},
    {"Flash", "Blitz:"},
    {"ExposureBias", "Belichtung:"},
    {"Size", "Bildgröße:"},
    {"Resolution", "Auflösung:"},
    {"ColorSpace", "Farbdarstellung:"},
}};

// The fields' right edge, FieldLeft + FieldWidth = 380, stays fixed, left of the thumbnail frame
// at 398; the caption column defaults to 120 - 3 - 8 = 109 pixels.
constexpr int FieldLeft = 120;
constexpr int FieldWidth = 260;
constexpr int FieldHeight = 24;
constexpr int LabelSpacing = 3;
constexpr int LabelLeft = 8;

QString Text(const std::string& text) {
    return QString::fromStdString(text);
}

// Only these three modes get a word; every other mode leaves the field empty.
QString FlashText(TExifFlashMode mode) {
    switch (mode) {
        case efCompulsoryFire:
            return QStringLiteral("Ein");
        case efCompulsorySuppression:
            return QStringLiteral("Aus");
        case efAuto:
            return QStringLiteral("Auto");
        default:
            return {};
    }
}

// Maps the numeric colour space tag to a name; any value not listed leaves the field empty.
QString ColorSpaceText(uint16_t value) {
    switch (value) {
        case 1:
            return QStringLiteral("sRGB");
        case 2:
            return QStringLiteral("Adobe RGB");
        case 0xFFFD:
            return QStringLiteral("Wide gamut RGB");
        case 0xFFFE:
            return QStringLiteral("ICC profile");
        case 0xFFFF:
            return QStringLiteral("Uncalibrated");
        default:
            return {};
    }
}

// The thumbnail's frame: an outline only, so the thumbnail inside stays visible.
class TFrameShape : public QWidget {
public:
    TFrameShape(const QColor& pen, QWidget* parent) : QWidget(parent), FPen(pen) {
        // The frame lies above the thumbnail, so mouse events pass through it to what is beneath.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(FPen);
        painter.setBrush(Qt::NoBrush);
        // Shrinking by one pixel keeps the right and bottom lines of the one-pixel outline inside
        // the widget.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }

private:
    QColor FPen;
};

QImage ThumbnailOf(TExifData* exifData) {
    QImage picture;
    // A null image for a missing container or one without a thumbnail.
    if (exifData == nullptr || !exifData->HasThumbnail()) return picture;
    try {
        const std::vector<uint8_t>& bytes = exifData->Thumbnail().Bytes();
        // On a failed decode the image is reset so that the caller gets a null image, never a
        // partial one.
        if (!picture.loadFromData(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())),
                                  "JPG")) {
            picture = QImage();
        }
    } catch (...) {
        // A damaged thumbnail is no reason to refuse the summary: the frame stays empty.
        picture = QImage();
    }
    return picture;
}

}  // namespace

std::array<QString, 13> SummaryFieldTexts(TExifData* exifData) {
    std::array<QString, 13> texts;
    // With no container all thirteen strings stay empty, and so do all thirteen fields.
    if (exifData == nullptr) return texts;
    TExifData& d = *exifData;
    const QString blank = QStringLiteral(" ");
    texts[0] = Text(d.CameraMake());
    texts[1] = Text(d.CameraModel());
    // Lens make and model are joined by a blank, so with both empty the field holds a single
    // space.
    texts[2] = Text(d.LensMake()) + blank + Text(d.LensModel());
    texts[3] = Text(d.Software());
    texts[4] = Text(d.DateTime().ToString());
    texts[5] = Text(d.ExposureTime().AsString());
    texts[6] = Text(d.FNumber().AsString());
    // The 35 mm equivalent follows the focal length in parentheses.
    texts[7] = Text(d.FocalLength().AsString()) + QStringLiteral(" (") +
               Text(d.FocalLengthIn35mmFilm().ToString()) + QStringLiteral(")");
    texts[8] = FlashText(d.Flash().Mode());
    texts[9] = Text(d.ExposureBiasValue().AsString());
    // Width and height joined as "W x H", e.g. "4000 x 3000".
    texts[10] =
        Text(d.ExifImageWidth().ToString()) + QStringLiteral(" x ") + Text(d.ExifImageHeight().ToString());
    texts[11] =
        Text(d.Resolution().X().AsString()) + QStringLiteral(" / ") + Text(d.Resolution().Y().AsString());
    texts[12] = ColorSpaceText(d.ColorSpace());
    return texts;
}

// Every child is parented to the dialog, which owns and deletes it.
TExifSummaryDialog::TExifSummaryDialog(QWidget* parent, TExifData* exifData) : QDialog(parent) {
    setObjectName(QStringLiteral("DLG_EXIF"));
    setWindowTitle(QStringLiteral("EXIF-Daten"));
    setFixedSize(577, 425);
    QFont font(QStringLiteral("Arial"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(13);
    setFont(font);

    // First in the tab order: the fields below are no tab stops.
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("Button_OK"));
    ok->setGeometry(465, 384, 95, 25);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* thumbnail = new TSmoothImage(this);
    thumbnail->setObjectName(QStringLiteral("Image_Thumbnail"));
    thumbnail->setGeometry(400, 26, 160, 120);
    thumbnail->SetBrushColor(palette().color(QPalette::Window));
    // The thumbnail is stored as the camera's picture is, so it turns as the picture does.
    thumbnail->SetPicture(Upright(ThumbnailOf(exifData), exifData ? exifData->Orientation() : toUndefined));
    // Created after the thumbnail, so as a later sibling it is stacked on top of it.
    auto* frame = new TFrameShape(QColor(112, 112, 110), this);
    frame->setObjectName(QStringLiteral("Shape_Thumbnail"));
    frame->setGeometry(398, 24, 164, 124);

    const std::array<QString, 13> texts = SummaryFieldTexts(exifData);
    std::array<QLabel*, 13> labels{};
    for (std::size_t i = 0; i < Fields.size(); ++i) {
        labels[i] = new QLabel(QString::fromUtf8(Fields[i].Caption), this);
        labels[i]->setObjectName(QStringLiteral("Label_") + QString::fromLatin1(Fields[i].Name));
        labels[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    // The captions' column is as wide as the widest caption in the font in use; with a font wider
    // than Arial the fields give up what it takes, keeping their right edge before the thumbnail.
    int labelWidth = FieldLeft - LabelSpacing - LabelLeft;
    for (const QLabel* label : labels) labelWidth = std::max(labelWidth, NeededWidth(*label));
    // E.g. a widest caption of 130 pixels gives fieldLeft = 8 + 130 + 3 = 141 and fieldWidth = 120
    // + 260 - 141 = 239, keeping the right edge at 380; at 109 pixels or less the fields stay at
    // 120 and 260.
    const int fieldLeft = LabelLeft + labelWidth + LabelSpacing;
    const int fieldWidth = FieldLeft + FieldWidth - fieldLeft;
    for (std::size_t i = 0; i < Fields.size(); ++i) {
        // The last row, i = 12, has its top at 24 + 360 = 384, the same as the OK button.
        const int top = 24 + 30 * static_cast<int>(i);
        auto* edit = new QLineEdit(texts[i], this);
        edit->setObjectName(QStringLiteral("Edit_") + QString::fromLatin1(Fields[i].Name));
        edit->setReadOnly(true);
        // Clicking still allows selecting and copying a value; Tab passes the fields by.
        edit->setFocusPolicy(Qt::ClickFocus);
        edit->setGeometry(fieldLeft, top, fieldWidth, FieldHeight);
        // Puts the start of a value in view, so a value longer than its field is cut at the end,
        // not at the start.
        edit->setCursorPosition(0);
        labels[i]->setGeometry(LabelLeft, top, labelWidth, FieldHeight);
        labels[i]->setBuddy(edit);
    }
    ok->setFocus();
}

}  // namespace lumivo::app
