// Draws the staff's clef pictures into the folder given: key.bmp (treble,
// 290 x 376) and keyb.bmp (bass, 290 x 217), the shapes the staff stretches
// them to. Run by hand when the look changes; the pictures are committed.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");

    // Treble: the staff's five lines fall at y = 58, 116, 173, 231, 289; the
    // spiral circles the G line (231).
    QImage treble(290, 376, QImage::Format_RGB32);
    treble.fill(Qt::white);
    {
        QPainter p(&treble);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Qt::black, 16, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        QPainterPath s;
        s.moveTo(150, 231);
        s.cubicTo(110, 231, 105, 190, 140, 175);
        s.cubicTo(200, 150, 235, 215, 215, 260);
        s.cubicTo(195, 305, 110, 310, 85, 265);
        s.cubicTo(60, 215, 110, 160, 150, 130);
        s.cubicTo(190, 100, 200, 40, 175, 15);
        s.cubicTo(145, 0, 130, 60, 140, 110);
        s.lineTo(165, 330);
        s.cubicTo(170, 370, 120, 372, 112, 345);
        p.drawPath(s);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawEllipse(QPointF(122, 342), 18, 18);
    }
    // Bass: the F line (second from the top) at y = 87.
    QImage bass(290, 217, QImage::Format_RGB32);
    bass.fill(Qt::white);
    {
        QPainter p(&bass);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawEllipse(QPointF(62, 87), 24, 24);
        p.drawEllipse(QPointF(250, 60), 12, 12);
        p.drawEllipse(QPointF(250, 114), 12, 12);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(Qt::black, 18, Qt::SolidLine, Qt::RoundCap));
        QPainterPath s;
        s.moveTo(45, 80);
        s.cubicTo(50, 20, 200, 10, 205, 90);
        s.cubicTo(210, 150, 140, 190, 55, 205);
        p.drawPath(s);
    }
    const bool ok = treble.save(dir + QStringLiteral("/key.bmp"), "BMP")
                    && bass.save(dir + QStringLiteral("/keyb.bmp"), "BMP");
    return ok ? 0 : 1;
}
