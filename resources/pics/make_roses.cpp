// Draws the pictures of the training window: the background "fon.png" and the
// rose "R01.png" to "R12.png", growing from a closed bud to full bloom. The
// roses are transparent so the window lays them over the background.
//
//     make_roses <output folder>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>

#include <cstdio>

namespace {

constexpr int W = 480;
constexpr int H = 480;
constexpr int Count = 12;

QImage Background()
{
    QImage img(W, H, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, H);
    sky.setColorAt(0, QColor(214, 234, 248));
    sky.setColorAt(0.62, QColor(241, 247, 236));
    sky.setColorAt(1, QColor(226, 238, 214));
    p.fillRect(img.rect(), sky);
    // A soft sun glow behind the flower.
    QRadialGradient glow(QPointF(W * 0.5, H * 0.42), W * 0.45);
    glow.setColorAt(0, QColor(255, 252, 232, 200));
    glow.setColorAt(1, QColor(255, 252, 232, 0));
    p.fillRect(img.rect(), glow);
    // Two gentle hills of grass.
    QPainterPath hill1;
    hill1.moveTo(0, H * 0.86);
    hill1.cubicTo(W * 0.3, H * 0.78, W * 0.6, H * 0.9, W, H * 0.82);
    hill1.lineTo(W, H);
    hill1.lineTo(0, H);
    hill1.closeSubpath();
    p.fillPath(hill1, QColor(168, 206, 140));
    QPainterPath hill2;
    hill2.moveTo(0, H * 0.93);
    hill2.cubicTo(W * 0.35, H * 0.87, W * 0.7, H * 0.97, W, H * 0.91);
    hill2.lineTo(W, H);
    hill2.lineTo(0, H);
    hill2.closeSubpath();
    p.fillPath(hill2, QColor(128, 182, 106));
    return img;
}

// One petal pointing up from the origin: length l, half width w, cupped tip.
QPainterPath Petal(double l, double w)
{
    QPainterPath path;
    path.moveTo(0, 0);
    path.cubicTo(-w * 1.1, -l * 0.25, -w * 1.0, -l * 0.95, 0, -l);
    path.cubicTo(w * 1.0, -l * 0.95, w * 1.1, -l * 0.25, 0, 0);
    return path;
}

QPainterPath Leaf(double l, double w)
{
    QPainterPath path;
    path.moveTo(0, 0);
    path.cubicTo(l * 0.3, -w, l * 0.75, -w * 0.9, l, 0);
    path.cubicTo(l * 0.75, w * 0.9, l * 0.3, w, 0, 0);
    return path;
}

void DrawPetal(QPainter& p, QPointF at, double angleDeg, double l, double w, QColor inner,
               QColor outer, double squash)
{
    p.save();
    p.translate(at);
    p.scale(1, squash);
    p.rotate(angleDeg);
    QRadialGradient g(QPointF(0, 0), l);
    g.setColorAt(0, inner);
    g.setColorAt(1, outer);
    p.setBrush(g);
    p.setPen(QPen(inner.darker(140), 1.2));
    p.drawPath(Petal(l, w));
    p.restore();
}

void DrawStem(QPainter& p, QPointF head, double s)
{
    const QPointF base(W * 0.5, H * 0.97);
    QPainterPath stem;
    stem.moveTo(base);
    stem.cubicTo(QPointF(base.x() - 18, (base.y() + head.y()) * 0.5 + 30),
                 QPointF(head.x() + 14, (base.y() + head.y()) * 0.5 - 20), head);
    p.setPen(QPen(QColor(62, 120, 52), 9, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawPath(stem);
    p.setPen(QPen(QColor(98, 156, 78), 3, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(stem.translated(-2, 0));

    // Leaves unfold as the plant grows.
    const struct {
        double from, at, side, angle;
    } leaves[] = {{0.0, 0.72, 1, -28}, {0.12, 0.5, -1, 208}, {0.3, 0.3, 1, -40}};
    for (const auto& leaf : leaves) {
        if (s < leaf.from)
            continue;
        const double grow = std::min(1.0, (s - leaf.from) / 0.35 + 0.25);
        const QPointF at = stem.pointAtPercent(1 - leaf.at);
        p.save();
        p.translate(at);
        p.rotate(leaf.angle);
        QLinearGradient g(0, -20, 0, 20);
        g.setColorAt(0, QColor(112, 176, 84));
        g.setColorAt(1, QColor(52, 112, 46));
        p.setBrush(g);
        p.setPen(QPen(QColor(40, 92, 36), 1.2));
        p.drawPath(Leaf(78 * grow, 22 * grow));
        p.setPen(QPen(QColor(40, 92, 36, 160), 1));
        p.drawLine(QPointF(0, 0), QPointF(70 * grow, 0));
        p.restore();
    }
}

void DrawSepals(QPainter& p, QPointF c, double size, double spread)
{
    for (int i = 0; i < 5; ++i) {
        const double a = 180 + (i - 2) * (18 + 22 * spread);
        p.save();
        p.translate(c);
        p.rotate(a);
        p.setBrush(QColor(70, 134, 58));
        p.setPen(QPen(QColor(40, 92, 36), 1));
        p.drawPath(Petal(size, size * 0.22));
        p.restore();
    }
}

QImage Rose(int index)
{
    const double s = double(index - 1) / (Count - 1); // 0 bud .. 1 full bloom
    QImage img(W, H, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);

    const QPointF head(W * 0.5, H * (0.56 - 0.2 * s));
    DrawStem(p, head, s);

    const QColor deep(128, 8, 30);
    const QColor mid(196, 22, 52);
    const QColor light(238, 70, 92);

    if (s < 0.25) {
        // A closed bud: a red teardrop wrapped in green sepals.
        const double h = 46 + 120 * s;
        DrawSepals(p, head, h * 0.9, 0.0);
        QPainterPath bud;
        bud.moveTo(head);
        bud.cubicTo(head + QPointF(-h * 0.42, -h * 0.2), head + QPointF(-h * 0.22, -h * 0.9),
                    head + QPointF(0, -h));
        bud.cubicTo(head + QPointF(h * 0.22, -h * 0.9), head + QPointF(h * 0.42, -h * 0.2), head);
        QLinearGradient g(head + QPointF(-h * 0.4, 0), head + QPointF(h * 0.4, 0));
        g.setColorAt(0, deep);
        g.setColorAt(0.5, mid);
        g.setColorAt(1, deep);
        p.setBrush(g);
        p.setPen(QPen(deep.darker(130), 1.2));
        p.drawPath(bud);
        // Green sepals still hug the lower half.
        for (int side : {-1, 1}) {
            QPainterPath sep;
            sep.moveTo(head);
            sep.cubicTo(head + QPointF(side * h * 0.5, -h * 0.1),
                        head + QPointF(side * h * 0.3, -h * (0.75 - s)),
                        head + QPointF(side * h * 0.05, -h * (0.8 - s)));
            sep.cubicTo(head + QPointF(side * h * 0.15, -h * 0.3), head + QPointF(0, -h * 0.1),
                        head);
            p.setBrush(QColor(70, 134, 58));
            p.setPen(QPen(QColor(40, 92, 36), 1));
            p.drawPath(sep);
        }
        return img;
    }

    // Opening and open flower, seen from slightly above.
    const double open = (s - 0.25) / 0.75; // 0 .. 1
    const double r = 52 + 92 * open;
    const QPointF c = head + QPointF(0, -r * 0.45);
    const double squash = 0.72;
    DrawSepals(p, c + QPointF(0, r * 0.35), r * 0.75, open);

    const int rings = 2 + int(std::round(open * 3)); // 2 .. 5 rings of petals
    for (int ring = rings - 1; ring >= 0; --ring) {
        const double f = double(ring) / std::max(rings - 1, 1); // 1 outer .. 0 inner
        const int n = 5 + ring;
        const double l = r * (0.38 + 0.62 * f);
        const double w = l * (0.55 + 0.1 * f);
        const QColor inner = QColor::fromRgbF(deep.redF() * (1 - f) + mid.redF() * f,
                                              deep.greenF() * (1 - f) + mid.greenF() * f,
                                              deep.blueF() * (1 - f) + mid.blueF() * f);
        const QColor outer = f > 0.5 ? light : mid;
        for (int i = 0; i < n; ++i) {
            const double angle = 360.0 * i / n + ring * 23;
            DrawPetal(p, c, angle, l, w, inner, outer, squash);
        }
    }
    // The tight heart of the flower: a spiral of dark petals.
    p.save();
    p.translate(c);
    p.scale(1, squash);
    QRadialGradient heart(QPointF(0, 0), r * 0.3);
    heart.setColorAt(0, deep.darker(120));
    heart.setColorAt(1, deep);
    p.setBrush(heart);
    p.setPen(QPen(deep.darker(160), 1.2));
    p.drawEllipse(QPointF(0, 0), r * 0.24, r * 0.24);
    p.setBrush(Qt::NoBrush);
    QPainterPath spiral;
    for (int k = 0; k <= 60; ++k) {
        const double a = k * 0.32;
        const double rr = r * 0.22 * (1 - k / 64.0);
        const QPointF pt(rr * std::cos(a), rr * std::sin(a));
        if (k == 0)
            spiral.moveTo(pt);
        else
            spiral.lineTo(pt);
    }
    p.setPen(QPen(QColor(90, 0, 20), 1.6));
    p.drawPath(spiral);
    p.restore();
    return img;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(out);
    if (!Background().save(out + QStringLiteral("/fon.png")))
        return 1;
    for (int i = 1; i <= Count; ++i) {
        const QString name = QStringLiteral("/R%1.png").arg(i, 2, 10, QChar(u'0'));
        if (!Rose(i).save(out + name))
            return 1;
    }
    std::printf("%d roses and the background written to %s\n", Count, qPrintable(out));
    return 0;
}
