#include "app/smooth_image.h"

#include <QImageReader>
#include <QPaintEvent>
#include <QPainter>

#include "app/heif_picture.h"
#include "app/picture_orientation.h"

namespace lumivo::app {

namespace {

// Floating-point quotients truncated toward zero, as the drawn size is worked out.
int Truncated(double value) {
    return static_cast<int>(value);
}

// The proportional target rectangle, before the drawn size is derived from it.
QRect DestRect(QSize picture, QSize control, const TSmoothImageLayout& layout) {
    int w = picture.width();
    int h = picture.height();
    const int cw = control.width();
    const int ch = control.height();
    const bool larger = w > cw || h > ch;
    if (layout.Stretch || (layout.Proportional && larger)) {
        if (layout.Proportional && w > 0 && h > 0) {
            const double aspect = static_cast<double>(w) / h;
            if (w > h) {
                w = cw;
                h = Truncated(cw / aspect);
                if (h > ch) {
                    h = ch;
                    w = Truncated(ch * aspect);
                }
            } else {
                h = ch;
                w = Truncated(ch * aspect);
                if (w > cw) {
                    w = cw;
                    h = Truncated(cw / aspect);
                }
            }
        } else {
            w = cw;
            h = ch;
        }
    }
    QRect result(0, 0, w, h);
    if (layout.Center) result.translate((cw - w) / 2, (ch - h) / 2);
    return result;
}

}  // namespace

QRect SmoothImageRect(QSize pictureSize, QSize controlSize, const TSmoothImageLayout& layout) {
    const int pw = pictureSize.width();
    const int ph = pictureSize.height();
    if (pw <= 0 || ph <= 0) return {};
    const int cw = controlSize.width();
    const int ch = controlSize.height();

    int w = pw;
    int h = ph;
    if (layout.FitToImage) {
        h = ch;
        w = Truncated(static_cast<double>(ch) * pw / ph);
        if (w == 0) return {};
        if (w < cw) {
            h = Truncated(cw * (static_cast<double>(ch) / w));
            w = cw;
        }
    } else {
        const QRect dest = DestRect(pictureSize, controlSize, layout);
        // Tall pictures take the target's height, wide ones its width; either way the picture's
        // own aspect ratio is kept.
        if (pw <= ph) {
            h = dest.height();
            w = Truncated(static_cast<double>(dest.height()) * pw / ph);
        }
        if (w > h) {
            h = Truncated(dest.width() * (static_cast<double>(h) / w));
            w = dest.width();
        }
    }
    if (w <= 0 || h <= 0) return {};

    int x = 0;
    int y = 0;
    if (layout.Center) {
        x = cw / 2 - w / 2;
        y = ch / 2 - h / 2;
    }
    return {x, y, w, h};
}

TSmoothImage::TSmoothImage(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent, !FTransparent);
}

bool TSmoothImage::LoadPicture(const QString& fileName) {
    QImageReader reader(fileName);
    // Turned by the library's reading of the Orientation tag, the one the restore writes.
    reader.setAutoTransform(false);
    const TTiffOrientation orientation = PictureOrientation(fileName);
    // A photo of many megapixels is decoded only as large as the control can show it (twice over,
    // for sharp scaling); the layout still works on the full size.
    const QSize stored = reader.size();
    const QSize enough = UprightSize(size() * 2 * devicePixelRatioF(), orientation);
    if (stored.isValid() && !enough.isEmpty() && stored.width() > enough.width() &&
        stored.height() > enough.height())
        reader.setScaledSize(stored.scaled(enough, Qt::KeepAspectRatioByExpanding));
    QImage picture = reader.read();
    if (picture.isNull()) {
        // HEIF and AVIF: libheif applies the file's own turns, so the Exif tag is not applied.
        picture = ReadHEIFPicture(fileName);
        if (picture.isNull()) return false;
        SetPicture(picture);
        return true;
    }
    SetPicture(Upright(picture, orientation));
    if (stored.isValid()) FPictureSize = UprightSize(stored, orientation);
    return true;
}

void TSmoothImage::SetPicture(const QImage& picture) {
    FPicture = picture;
    FPictureSize = picture.size();
    FScaled = QImage();
    update();
}

void TSmoothImage::ClearPicture() {
    SetPicture(QImage());
}

void TSmoothImage::SetFitToImage(bool value) {
    FLayout.FitToImage = value;
    update();
}

void TSmoothImage::SetBrushColor(const QColor& value) {
    FBrushColor = value;
    update();
}

void TSmoothImage::SetTransparent(bool value) {
    FTransparent = value;
    // Only a control that fills its whole area may skip the parent's background.
    setAttribute(Qt::WA_OpaquePaintEvent, !value);
    update();
}

void TSmoothImage::SetCenter(bool value) {
    FLayout.Center = value;
    update();
}

void TSmoothImage::SetProportional(bool value) {
    FLayout.Proportional = value;
    update();
}

void TSmoothImage::SetStretch(bool value) {
    FLayout.Stretch = value;
    update();
}

QRect TSmoothImage::DrawnRect() const {
    if (FPicture.isNull()) return {};
    return SmoothImageRect(FPictureSize, size(), FLayout);
}

const QImage& TSmoothImage::ScaledPicture(QSize deviceSize) {
    // Area-averaging reduction once per size: a photo of several thousand pixels then looks
    // smooth at preview size, and repaints only copy pixels.
    if (FScaled.size() != deviceSize) {
        FScaled = FPicture.scaled(deviceSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return FScaled;
}

void TSmoothImage::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    if (!FTransparent) painter.fillRect(event->rect(), FBrushColor);
    const QRect target = DrawnRect();
    if (target.isEmpty()) return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal ratio = devicePixelRatioF();
    const QSize deviceSize(qRound(target.width() * ratio), qRound(target.height() * ratio));
    painter.drawImage(target, ScaledPicture(deviceSize));
}

}  // namespace lumivo::app
