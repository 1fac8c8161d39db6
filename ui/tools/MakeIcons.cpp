// Draws the program's icons as PNG files: the name in yellow block letters,
// two to a row, and the three coloured strokes of the progress box.

#include <cstdio>

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

namespace {

QImage NameIcon(int size)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setWeight(QFont::Black);
    font.setPixelSize(size * 15 / 32);
    const char* rows[] = {"ZA", "RN"};
    QPainterPath path;
    for (int row = 0; row < 2; ++row) {
        QPainterPath line;
        line.addText(0, 0, font, QString::fromLatin1(rows[row]));
        // Each row fills the width and half the height, with a small margin.
        QRectF box = line.boundingRect();
        QTransform fit;
        const double margin = size / 32.0;
        const double cellHeight = (size - 3 * margin) / 2;
        fit.translate(margin, margin + row * (cellHeight + margin));
        fit.scale((size - 2 * margin) / box.width(), cellHeight / box.height());
        fit.translate(-box.left(), -box.top());
        path.addPath(fit.map(line));
    }
    painter.setPen(QPen(Qt::black, size / 20.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(QColor(255, 230, 0));
    painter.drawPath(path);
    return image;
}

QImage StrokesIcon(int size)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const double width = size / 7.0;
    const QRectF circle(width, width, size - 2 * width, size - 2 * width);
    const QColor colours[] = {QColor(220, 0, 0), QColor(0, 60, 230), QColor(0, 170, 0)};
    for (int i = 0; i < 3; ++i) {
        painter.setPen(QPen(colours[i], width, Qt::SolidLine, Qt::RoundCap));
        // Arcs of 80 degrees, one every 120 degrees; angles in sixteenths of a degree.
        painter.drawArc(circle, (90 + i * 120) * 16, 80 * 16);
    }
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    bool ok = true;
    for (int size : {32, 128}) {
        ok &= NameIcon(size).save(QStringLiteral("%1/zarn-%2.png").arg(dir).arg(size));
        ok &= StrokesIcon(size).save(QStringLiteral("%1/strokes-%2.png").arg(dir).arg(size));
    }
    if (!ok)
        std::fprintf(stderr, "cannot write the icons to %s\n", qPrintable(dir));
    return ok ? 0 : 1;
}
