// Draws the index bars' scale and marker pictures. The colour bands come from the
// bars' own regions and value maps, so a region's frame and hint fall exactly on
// its band. Run: pulvex_make_index_pictures <output folder>.
#include "platform/core/Colors.h"
#include "review/indexes/IntIndexes.h"

#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>
#include <cstdio>

using namespace pulvex;

namespace {

// A glassy tube: light along the leading edge, darker along the far one.
void Shade(QPainter& g, const QRectF& r, bool horizontal)
{
    QLinearGradient shade(r.topLeft(), horizontal ? r.bottomLeft() : r.topRight());
    shade.setColorAt(0, QColor(255, 255, 255, 130));
    shade.setColorAt(0.45, QColor(255, 255, 255, 20));
    shade.setColorAt(0.55, QColor(0, 0, 0, 0));
    shade.setColorAt(1, QColor(0, 0, 0, 60));
    g.fillRect(r, shade);
}

QImage Scale(TIndexKind kind, bool horizontal, double minimum, double maximum)
{
    const QSize size = horizontal ? QSize(400, 28) : QSize(28, 400);
    QImage img(size, QImage::Format_ARGB32);
    img.fill(Qt::white);
    QPainter g(&img);
    const QRectF all(QPointF(0, 0), QSizeF(size));
    for (const TRegionDef& d : RegionDefs(kind)) {
        if (d.V1 >= maximum)
            continue;
        const double v2 = std::min<double>(d.V2, maximum);
        QRectF band;
        if (horizontal) {
            const double x1 = HPosOfValue(all, d.V1, minimum, maximum);
            const double x2 = HPosOfValue(all, v2, minimum, maximum);
            band = QRectF(x1, 0, x2 - x1, size.height());
        } else {
            const TVScale s = kind == TIndexKind::Stress ? TVScale::Stress : TVScale::Linear;
            const double y1 = VPosOfValue(s, all, v2, minimum, maximum);
            const double y2 = VPosOfValue(s, all, d.V1, minimum, maximum);
            band = QRectF(0, y1, size.width(), y2 - y1);
        }
        g.fillRect(band, ColorFromARGB(d.Color));
    }
    Shade(g, all, horizontal);
    g.setPen(QPen(QColor(60, 60, 60), 1));
    g.drawRect(all.adjusted(0.5, 0.5, -0.5, -0.5));
    return img;
}

QPainterPath Star(const QPointF& c, double outer)
{
    QPainterPath p;
    const double inner = outer * 0.45;
    for (int i = 0; i < 10; ++i) {
        const double r = i % 2 ? inner : outer;
        const double a = -M_PI / 2 + i * M_PI / 5;
        const QPointF pt(c.x() + r * std::cos(a), c.y() + r * std::sin(a));
        if (i == 0)
            p.moveTo(pt);
        else
            p.lineTo(pt);
    }
    p.closeSubpath();
    return p;
}

// The marker: a golden star, with a needle from it to `needleEnd` when given.
QImage Marker(const QSize& size, const QPointF& centre, double radius,
              const QPointF& needleEnd = QPointF())
{
    QImage img(size, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter g(&img);
    g.setRenderHint(QPainter::Antialiasing);
    if (!needleEnd.isNull())
        g.fillRect(QRectF(QPointF(centre.x() - 1.25, centre.y()), QPointF(centre.x() + 1.25, needleEnd.y())),
                   QColor(60, 30, 0));
    const QPainterPath star = Star(centre, radius);
    QRadialGradient fill(centre - QPointF(radius * 0.3, radius * 0.3), radius * 1.3);
    fill.setColorAt(0, QColor(255, 250, 190));
    fill.setColorAt(0.5, QColor(255, 200, 0));
    fill.setColorAt(1, QColor(210, 130, 0));
    g.fillPath(star, fill);
    g.strokePath(star, QPen(QColor(90, 45, 0), 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    return img;
}

} // namespace

int main(int argc, char** argv)
{
    // Pictures only: no display needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]) + u'/';
    bool ok = true;
    ok &= Scale(TIndexKind::Adaptation, true, 0, 100).save(dir + "adaptacia.png");
    ok &= Scale(TIndexKind::Aging, true, 0, 7).save(dir + "starenie.png");
    ok &= Scale(TIndexKind::Health, false, 0, 100).save(dir + "zdorovie.png");
    ok &= Scale(TIndexKind::Stress, false, 0, 1000).save(dir + "stress-1000.png");
    ok &= Scale(TIndexKind::Stress, false, 0, 3000).save(dir + "stress-3000.png");
    // A horizontal bar spans about 0.38 to 0.64 of its marker's height: the star
    // stands above it and its needle crosses it, leaving the value text beside the
    // needle free. Vertical bars put their middle line at about 0.53 of the width.
    ok &= Marker(QSize(36, 110), QPointF(18, 18), 15, QPointF(18, 76))
              .save(dir + "zvezda-dlia-gorizont.png");
    ok &= Marker(QSize(120, 28), QPointF(63.6, 14.5), 13.5).save(dir + "zvezda-dlia-vertikaln.png");
    return ok ? 0 : 1;
}
