// A picture control that draws its picture scaled with smooth, high-quality filtering on a
// background of its own colour. The picture is decoded once when it is set, never on a paint.
#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

namespace lumivo::app {

// Where a picture of pictureSize is drawn in a control of controlSize: the proportional target
// rectangle (the largest of the picture's aspect ratio that fits, truncated to whole pixels, or
// the picture's own size when it fits and stretching is off) and then the drawn size and position
// worked out from it. fitToImage covers the whole control instead (overflow clipped). An empty
// rectangle means nothing is drawn.
struct TSmoothImageLayout {
    bool Center = true;
    bool Proportional = true;
    bool Stretch = true;
    bool FitToImage = false;
};
QRect SmoothImageRect(QSize pictureSize, QSize controlSize, const TSmoothImageLayout& layout);

class TSmoothImage : public QWidget {
    Q_OBJECT
public:
    explicit TSmoothImage(QWidget* parent = nullptr);

    // Decodes the file, turned upright as its Orientation tag says; false (and the old picture
    // kept) when it cannot be read.
    bool LoadPicture(const QString& fileName);
    void SetPicture(const QImage& picture);
    void ClearPicture();
    // As decoded: a large picture only as large as the control needs.
    const QImage& Picture() const { return FPicture; }
    // The picture's own size, turned upright, which the layout works on.
    QSize PictureSize() const { return FPictureSize; }

    bool FitToImage() const { return FLayout.FitToImage; }
    void SetFitToImage(bool value);
    QColor BrushColor() const { return FBrushColor; }
    void SetBrushColor(const QColor& value);
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool value);
    void SetCenter(bool value);
    void SetProportional(bool value);
    void SetStretch(bool value);
    // The rectangle the picture is drawn into now (empty without a picture).
    QRect DrawnRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The picture reduced or enlarged to the drawn size in device pixels, made when that changes.
    const QImage& ScaledPicture(QSize deviceSize);

    QImage FPicture;
    QSize FPictureSize;
    QImage FScaled;
    TSmoothImageLayout FLayout;
    QColor FBrushColor = Qt::white;
    bool FTransparent = false;
};

}  // namespace lumivo::app
