#include "plots/AreaFill.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace pulvex {

namespace {

// Segments of the curve per piece: a row of a piece is then at most five spans.
constexpr qsizetype kSegmentsPerPiece = 8;
// Spans per draw: below the count at which the engine starts splitting a fill.
constexpr int kMaxSpans = 90;
// Rows per band where a row is a single span.
constexpr int kBandRows = 64;
// A polygon reaching over more rows than this is left to the engine whole.
constexpr double kMaxRows = 1 << 15;

struct Draw {
    qsizetype first, last; // points of the curve; the whole run when first < 0
    int row0, row1;        // device rows [row0, row1)
};

} // namespace

bool FillAreaUnder(QPainter& p, const QPolygonF& run, double base)
{
    auto closed = [&](qsizetype first, qsizetype last) {
        QPolygonF poly(run.begin() + first, run.begin() + last + 1);
        poly << QPointF(run[last].x(), base) << QPointF(run[first].x(), base);
        return poly;
    };
    if (run.size() < 2) {
        if (!run.isEmpty())
            p.drawPolygon(closed(0, run.size() - 1));
        return false;
    }
    const QPolygonF whole = closed(0, run.size() - 1);
    const QTransform t = p.deviceTransform();
    const double scale = t.m11();
    // Only where the engine fills without antialiasing, one scale across and down, each pixel
    // blended over what is there.
    if (t.type() > QTransform::TxScale || !(scale > 0) || t.m22() != scale ||
        p.pen().style() != Qt::NoPen || p.brush().style() != Qt::SolidPattern ||
        p.testRenderHint(QPainter::Antialiasing) ||
        p.compositionMode() != QPainter::CompositionMode_SourceOver || !std::isfinite(base)) {
        p.drawPolygon(whole);
        return false;
    }
    auto rowOf = [&](double y) { return y * scale + t.dy(); };
    auto yOf = [&](double row) { return (row - t.dy()) / scale; };
    // The rows the curve passes through; in any other row the polygon is one span at most.
    double curveTop = INFINITY, curveBottom = -INFINITY, left = INFINITY, right = -INFINITY;
    for (qsizetype i = 0; i < run.size(); ++i) {
        const QPointF& q = run[i];
        if (!std::isfinite(q.x()) || !std::isfinite(q.y()) || (i > 0 && q.x() < run[i - 1].x())) {
            p.drawPolygon(whole);
            return false;
        }
        curveTop = std::min(curveTop, rowOf(q.y()));
        curveBottom = std::max(curveBottom, rowOf(q.y()));
        left = std::min(left, q.x() * scale + t.dx());
        right = std::max(right, q.x() * scale + t.dx());
    }
    const double baseRow = rowOf(base);
    double top = std::min(curveTop, baseRow), bottom = std::max(curveBottom, baseRow);
    if (p.hasClipping()) { // rows the clip leaves out need no draw
        const QRectF clip = t.mapRect(p.clipBoundingRect());
        top = std::max(top, std::floor(clip.top()) - 2);
        bottom = std::min(bottom, std::ceil(clip.bottom()) + 2);
    }
    if (!(bottom - top < kMaxRows)) {
        p.drawPolygon(whole);
        return false;
    }
    if (top > bottom)
        return false; // nothing of it is inside the clip
    // A row is sampled at its middle: a margin of a row on each side takes in every row a
    // vertex may touch.
    const int rowsTop = int(std::floor(top)) - 1, rowsEnd = int(std::floor(bottom)) + 2;
    const int curveRow0 = std::clamp(int(std::floor(curveTop)) - 1, rowsTop, rowsEnd);
    const int curveRow1 = std::clamp(int(std::floor(curveBottom)) + 2, curveRow0, rowsEnd);

    std::vector<Draw> draws;
    auto bandsOfWhole = [&](int r0, int r1) {
        for (int r = r0; r < r1; r += kBandRows)
            draws.push_back({-1, -1, r, std::min(r1, r + kBandRows)});
    };
    bandsOfWhole(rowsTop, curveRow0);
    // The rows the curve passes through, a piece at a time: a piece's row holds one span
    // between each two of the crossings of its segments and its sides.
    for (qsizetype a = 0; a + 1 < run.size(); a += kSegmentsPerPiece) {
        const qsizetype b = std::min(run.size() - 1, a + kSegmentsPerPiece);
        double pieceTop = baseRow, pieceBottom = baseRow;
        for (qsizetype i = a; i <= b; ++i) {
            pieceTop = std::min(pieceTop, rowOf(run[i].y()));
            pieceBottom = std::max(pieceBottom, rowOf(run[i].y()));
        }
        const int r0 = std::max(curveRow0, int(std::floor(pieceTop)) - 1);
        const int r1 = std::min(curveRow1, int(std::floor(pieceBottom)) + 2);
        auto spans = [&](int from, int to) {
            int crossings = 2;
            for (qsizetype i = a; i < b; ++i) {
                const double y1 = rowOf(run[i].y()), y2 = rowOf(run[i + 1].y());
                if (std::floor(std::max(y1, y2)) + 1 >= from &&
                    std::floor(std::min(y1, y2)) - 1 < to)
                    ++crossings;
            }
            return (to - from) * ((crossings + 1) / 2);
        };
        for (int r = r0; r < r1;) {
            int end = r + 1;
            while (end < r1 && end - r < kBandRows && spans(r, end + 1) <= kMaxSpans)
                ++end;
            draws.push_back({a, b, r, end});
            r = end;
        }
    }
    bandsOfWhole(curveRow1, rowsEnd);

    // Every band edge must come back to a whole row, or neighbouring bands would share one.
    for (const Draw& d : draws)
        if (rowOf(yOf(d.row0)) != d.row0 || rowOf(yOf(d.row1)) != d.row1) {
            p.drawPolygon(whole);
            return false;
        }
    const double x0 = (std::floor(left) - 2 - t.dx()) / scale;
    const double x1 = (std::ceil(right) + 2 - t.dx()) / scale;
    QPolygonF piece;
    qsizetype pieceFirst = -2;
    for (const Draw& d : draws) {
        if (d.first >= 0 && d.first != pieceFirst) {
            piece = closed(d.first, d.last);
            pieceFirst = d.first;
        }
        p.save();
        p.setClipRect(QRectF(QPointF(x0, yOf(d.row0)), QPointF(x1, yOf(d.row1))),
                      Qt::IntersectClip);
        p.drawPolygon(d.first < 0 ? whole : piece);
        p.restore();
    }
    return true;
}

} // namespace pulvex
