// lumivo-render-icon SVG SIZE OUT.png: the program's icon as a square PNG for the icon theme's
// fixed sizes, drawn at build time so the pictures cannot drift from the SVG.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>
#include <cstdlib>

int main(int argc, char* argv[]) {
    if (argc != 4) {
        std::fputs("usage: lumivo-render-icon SVG SIZE OUT.png\n", stderr);
        return 2;
    }
    // Drawing needs no display; a build machine has none.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    QGuiApplication application(qtArgc, argv);

    char* end = nullptr;
    const long size = std::strtol(argv[2], &end, 10);
    if (*end != '\0' || size < 1 || size > 1024) {
        std::fprintf(stderr, "lumivo-render-icon: bad size %s\n", argv[2]);
        return 2;
    }
    QSvgRenderer renderer(QString::fromLocal8Bit(argv[1]));
    if (!renderer.isValid()) {
        std::fprintf(stderr, "lumivo-render-icon: cannot read %s\n", argv[1]);
        return 1;
    }
    QImage picture(static_cast<int>(size), static_cast<int>(size), QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    {
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(0, 0, static_cast<qreal>(size), static_cast<qreal>(size)));
    }
    if (!picture.save(QString::fromLocal8Bit(argv[3]), "PNG")) {
        std::fprintf(stderr, "lumivo-render-icon: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
