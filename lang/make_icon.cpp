// Draws icon 101, a database drum with a repair badge, as a PNG (32x32, or
// the sizes of the desktop's icon theme).
// Drawing it at build time keeps binary art out of the source tree.
#include <QColor>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QString>
#include <cstdio>
#include <cstdlib>

namespace {

void DrawDrum(QPainter& painter) {
    const QRectF body(3, 6, 20, 21);
    const double capHeight = 6;
    QLinearGradient shade(body.left(), 0, body.right(), 0);
    shade.setColorAt(0.0, QColor(0x2b, 0x4f, 0x8a));
    shade.setColorAt(0.45, QColor(0x6f, 0x9c, 0xe0));
    shade.setColorAt(1.0, QColor(0x1f, 0x3a, 0x66));

    QPainterPath drum;
    drum.moveTo(body.left(), body.top() + capHeight / 2);
    drum.lineTo(body.left(), body.bottom() - capHeight / 2);
    drum.arcTo(QRectF(body.left(), body.bottom() - capHeight, body.width(), capHeight), 180, 180);
    drum.lineTo(body.right(), body.top() + capHeight / 2);
    drum.arcTo(QRectF(body.left(), body.top(), body.width(), capHeight), 0, -180);
    painter.setPen(QPen(QColor(0x14, 0x28, 0x48), 1));
    painter.setBrush(shade);
    painter.drawPath(drum);

    // Two bands mark the stacked platters.
    painter.setBrush(Qt::NoBrush);
    for (double y : {body.top() + 7.0, body.top() + 13.0}) {
        painter.drawArc(QRectF(body.left(), y, body.width(), capHeight), 180 * 16, 180 * 16);
    }
    painter.setBrush(QColor(0x9f, 0xc2, 0xf2));
    painter.drawEllipse(QRectF(body.left(), body.top(), body.width(), capHeight));
}

void DrawBadge(QPainter& painter) {
    const QRectF badge(17, 17, 14, 14);
    painter.setPen(QPen(QColor(0x7a, 0x10, 0x10), 1));
    painter.setBrush(QColor(0xd9, 0x2b, 0x2b));
    painter.drawEllipse(badge);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    const QPointF c = badge.center();
    painter.drawRect(QRectF(c.x() - 1.5, c.y() - 4.5, 3, 9));
    painter.drawRect(QRectF(c.x() - 4.5, c.y() - 1.5, 9, 3));
}

}  // namespace

// Writes the icon to the path given as the first argument, SIZE pixels square
// (32 unless given); returns 0 on success.
int main(int argc, char** argv) {
    constexpr int kDrawnSize = 32;  // the size the drawing is laid out in
    int size = kDrawnSize;
    if (argc == 3) {
        char* end = nullptr;
        const long asked = std::strtol(argv[2], &end, 10);
        size = end != argv[2] && *end == '\0' && asked >= 16 && asked <= 1024
                   ? static_cast<int>(asked)
                   : 0;
    }
    if ((argc != 2 && argc != 3) || size == 0) {
        std::fprintf(stderr, "usage: %s <output.png> [SIZE 16..1024]\n", argv[0]);
        return 2;
    }
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(size / double(kDrawnSize), size / double(kDrawnSize));
        DrawDrum(painter);
        DrawBadge(painter);
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    if (!image.save(path, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
