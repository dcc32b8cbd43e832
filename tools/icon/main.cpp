// Draws the program's icon, a blue globe circled by a white arrow, as PNG
// files of the usual icon sizes and a Windows icon file:
// tesselvo-icon OUTPUT_FOLDER
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTransform>

#include <cstdio>

namespace {

QImage drawIcon(int size)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 64.0, size / 64.0);

    // The globe.
    const QRectF globe(12, 12, 40, 40);
    QRadialGradient sea(QPointF(26, 24), 30);
    sea.setColorAt(0, QColor(0x66, 0xB2, 0xFF));
    sea.setColorAt(1, QColor(0x00, 0x33, 0x99));
    p.setPen(QPen(QColor(0x00, 0x22, 0x66), 1.5));
    p.setBrush(sea);
    p.drawEllipse(globe);
    p.setPen(QPen(QColor(0xCC, 0xE5, 0xFF, 200), 1.2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(22, 12, 20, 40)); // meridians
    p.drawLine(QPointF(32, 12), QPointF(32, 52));
    p.drawLine(QPointF(12, 32), QPointF(52, 32)); // equator and parallels
    p.drawLine(QPointF(15, 22), QPointF(49, 22));
    p.drawLine(QPointF(15, 42), QPointF(49, 42));

    // The white arrow circling it, outlined so it shows on any background.
    const QRectF orbit(5, 17, 54, 30);
    QPainterPath arc;
    arc.arcMoveTo(orbit, 200);
    arc.arcTo(orbit, 200, 290);
    for (const auto &[colour, width] :
         {std::pair {QColor(0x00, 0x22, 0x66), 6.0}, std::pair {QColor(Qt::white), 3.5}}) {
        p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap));
        p.drawPath(arc);
    }
    QTransform along;
    along.translate(arc.currentPosition().x(), arc.currentPosition().y());
    along.rotate(-arc.angleAtPercent(1.0));
    const QPolygonF head = along.map(QPolygonF {{8, 0}, {-2, -6}, {-2, 6}});
    p.setPen(QPen(QColor(0x00, 0x22, 0x66), 1.5));
    p.setBrush(Qt::white);
    p.drawPolygon(head);
    return image;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    for (int size : {16, 32, 48, 64, 128, 256}) {
        const QString path = folder.filePath(QStringLiteral("tesselvo-%1.png").arg(size));
        if (!drawIcon(size).save(path)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    // The Windows build's program icon, 32 by 32 as it has always been.
    const QString ico = folder.filePath(QStringLiteral("tesselvo.ico"));
    if (!drawIcon(32).save(ico, "ICO")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(ico));
        return 1;
    }
    return 0;
}
