#include "plots/WidePolyline.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace pulvex {

namespace {

// Columns per strip: fewer and the points reaching in from both sides are drawn too often.
constexpr int kStripColumns = 32;
// Below this many points one draw costs no more than the strips.
constexpr qsizetype kFewPoints = 24;

} // namespace

bool DrawPolyline(QPainter& p, const QPolygonF& line)
{
    const QPen pen = p.pen();
    const QTransform t = p.deviceTransform();
    const double scale = t.m11();
    // Only an antialiased solid pen wider than a device pixel (a thinner one the engine draws
    // on its own fast path), one scale across and down, blending over what is there.
    if (line.size() < kFewPoints || t.type() > QTransform::TxScale || !(scale > 0) ||
        t.m22() != scale || pen.isCosmetic() || !(pen.widthF() * scale > 1) ||
        pen.style() != Qt::SolidLine || pen.brush().style() != Qt::SolidPattern ||
        !p.testRenderHint(QPainter::Antialiasing) ||
        p.compositionMode() != QPainter::CompositionMode_SourceOver) {
        p.drawPolyline(line);
        return false;
    }
    auto columnOf = [&](double x) { return x * scale + t.dx(); };
    auto xOf = [&](double column) { return (column - t.dx()) / scale; };
    double top = INFINITY, bottom = -INFINITY;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QPointF& q = line[i];
        if (!std::isfinite(q.x()) || !std::isfinite(q.y()) || (i > 0 && q.x() < line[i - 1].x())) {
            p.drawPolyline(line);
            return false;
        }
        top = std::min(top, q.y());
        bottom = std::max(bottom, q.y());
    }
    // How far the stroke reaches from its points: half the width, a miter's length at most,
    // and a pixel of antialiasing.
    const double reach = pen.widthF() * scale * std::max(1.0, pen.miterLimit()) + 2;
    const int first = int(std::floor(columnOf(line.front().x()) - reach)) - 1;
    const int end = int(std::ceil(columnOf(line.back().x()) + reach)) + 1;
    // Strip edges must come back to whole columns, or neighbouring strips would share one.
    for (int c = first; c < end + kStripColumns; c += kStripColumns)
        if (columnOf(xOf(c)) != c) {
            p.drawPolyline(line);
            return false;
        }
    const double margin = reach / scale + 1;
    const double y0 = top - margin, y1 = bottom + margin;
    qsizetype a = 0;
    for (int c = first; c < end; c += kStripColumns) {
        const int c1 = std::min(end, c + kStripColumns);
        // From the last point whose stroke ends left of the strip to the first whose stroke
        // starts right of it: the strip sees joins of the whole line, never an end of this part.
        while (a + 1 < line.size() && columnOf(line[a + 1].x()) <= c - reach - 1)
            ++a;
        qsizetype b = a;
        while (b + 1 < line.size() && columnOf(line[b].x()) < c1 + reach + 1)
            ++b;
        if (b == a)
            continue;
        p.save();
        p.setClipRect(QRectF(QPointF(xOf(c), y0), QPointF(xOf(c1), y1)), Qt::IntersectClip);
        p.drawPolyline(line.constData() + a, int(b - a + 1));
        p.restore();
    }
    return true;
}

} // namespace pulvex
