// Draws the About box's picture "about.png": a heart with a pulse trace over a
// soft gradient. Committed with its output; the build compiles the PNG in.
//
//     make_about <output file>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>
#include <cstdio>

namespace {

constexpr int W = 620;
constexpr int H = 250;

QPainterPath Heart(QPointF centre, double size)
{
    QPainterPath path;
    const double s = size / 32.0;
    // The classic parametric heart, scaled to the requested width.
    for (int i = 0; i <= 360; ++i) {
        const double t = i * M_PI / 180.0;
        const double x = 16 * std::pow(std::sin(t), 3);
        const double y = 13 * std::cos(t) - 5 * std::cos(2 * t) - 2 * std::cos(3 * t) - std::cos(4 * t);
        const QPointF p(centre.x() + x * s, centre.y() - y * s);
        if (i == 0)
            path.moveTo(p);
        else
            path.lineTo(p);
    }
    path.closeSubpath();
    return path;
}

// One beat of a pulse trace, x in [0, 1): flat, a small wave, the sharp spike, a slow wave.
double Beat(double x)
{
    auto bump = [](double x, double at, double width, double height) {
        const double d = (x - at) / width;
        return height * std::exp(-d * d);
    };
    return bump(x, 0.18, 0.035, 0.12) - bump(x, 0.33, 0.012, 0.15) + bump(x, 0.36, 0.014, 1.0)
        - bump(x, 0.39, 0.014, 0.25) + bump(x, 0.62, 0.06, 0.25);
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_about <output file>\n");
        return 2;
    }
    QImage img(W, H, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, W, H);
    sky.setColorAt(0, QColor(232, 242, 252));
    sky.setColorAt(1, QColor(210, 228, 246));
    p.fillRect(img.rect(), sky);

    const QPointF centre(W * 0.5, H * 0.5);
    QRadialGradient glow(centre, H * 0.55);
    glow.setColorAt(0, QColor(255, 255, 255, 220));
    glow.setColorAt(1, QColor(255, 255, 255, 0));
    p.fillRect(img.rect(), glow);

    QRadialGradient red(centre - QPointF(20, 25), H * 0.45);
    red.setColorAt(0, QColor(240, 96, 96));
    red.setColorAt(1, QColor(170, 24, 40));
    p.setPen(QPen(QColor(130, 16, 30), 2));
    p.setBrush(red);
    p.drawPath(Heart(centre, H * 0.62));

    // The trace runs across the whole picture, through the heart.
    QPainterPath trace;
    const double base = H * 0.56;
    for (int x = 0; x <= W; ++x) {
        const double phase = std::fmod(x / 155.0 + 0.3, 1.0);
        const QPointF pt(x, base - Beat(phase) * H * 0.32);
        if (x == 0)
            trace.moveTo(pt);
        else
            trace.lineTo(pt);
    }
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(255, 255, 255, 230), 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(trace);
    p.setPen(QPen(QColor(20, 110, 90), 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(trace);
    p.end();
    return img.save(QString::fromLocal8Bit(argv[1]), "PNG") ? 0 : 1;
}
