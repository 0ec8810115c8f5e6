#include "plots/WideLines.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace pulvex {

namespace {

// Rows per band: below the span count at which the engine starts splitting a fill.
constexpr int kBandRows = 64;
// Lines reaching beyond this many rows are left to the engine whole.
constexpr double kFar = 1e7;

} // namespace

bool DrawLines(QPainter& p, const QLineF* lines, int count)
{
    const QPen pen = p.pen();
    const QTransform t = p.deviceTransform();
    const double scale = t.m11();
    // Only where the engine rasterises each line on its own: an aliased solid wide pen with a
    // flat or square cap, one scale across and down, blending over what is there.
    const bool banded = count > 0 && t.type() <= QTransform::TxScale && scale > 0 &&
                        t.m22() == scale && !pen.isCosmetic() && pen.widthF() * scale > 1 &&
                        pen.style() == Qt::SolidLine && pen.capStyle() != Qt::RoundCap &&
                        !p.testRenderHint(QPainter::Antialiasing) &&
                        p.compositionMode() == QPainter::CompositionMode_SourceOver;
    if (!banded) {
        p.drawLines(lines, count);
        return false;
    }
    // Device rows of a logical y, and back; a band's edges must come back to whole rows.
    auto rowOf = [&](double y) { return y * scale + t.dy(); };
    auto yOf = [&](double row) { return (row - t.dy()) / scale; };
    const double reach = pen.widthF() * scale + 2; // the cap, and a row of rounding
    double left = INFINITY, right = -INFINITY;
    std::vector<QLineF> others;
    std::vector<std::pair<int, int>> byBand; // (band, line)
    for (int i = 0; i < count; ++i) {
        const QLineF& l = lines[i];
        const double top = std::min(rowOf(l.y1()), rowOf(l.y2())) - reach;
        const double bottom = std::max(rowOf(l.y1()), rowOf(l.y2())) + reach;
        if (l.x1() != l.x2() || l.y1() == l.y2() || !(top > -kFar && bottom < kFar) ||
            !std::isfinite(l.x1())) {
            others.push_back(l);
            continue;
        }
        const double x = l.x1() * scale + t.dx();
        left = std::min(left, x);
        right = std::max(right, x);
        const int first = int(std::floor(top / kBandRows)),
                  last = int(std::floor(bottom / kBandRows));
        for (int b = first; b <= last; ++b)
            byBand.emplace_back(b, i);
    }
    if (byBand.empty()) {
        p.drawLines(lines, count);
        return false;
    }
    std::stable_sort(byBand.begin(), byBand.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    const double x0 = std::floor(left - reach), x1 = std::ceil(right + reach);
    const double lx0 = (x0 - t.dx()) / scale, lx1 = (x1 - t.dx()) / scale;
    bool exact = lx0 * scale + t.dx() == x0 && lx1 * scale + t.dx() == x1;
    for (const auto& entry : byBand) {
        const double r0 = double(entry.first) * kBandRows, r1 = r0 + kBandRows;
        exact = exact && rowOf(yOf(r0)) == r0 && rowOf(yOf(r1)) == r1;
    }
    if (!exact) { // a scale that does not bring band edges back to whole rows
        p.drawLines(lines, count);
        return false;
    }
    std::vector<QLineF> band;
    for (size_t k = 0; k < byBand.size();) {
        const int b = byBand[k].first;
        const double r0 = double(b) * kBandRows, r1 = r0 + kBandRows;
        band.clear();
        for (; k < byBand.size() && byBand[k].first == b; ++k)
            band.push_back(lines[byBand[k].second]);
        p.save();
        p.setClipRect(QRectF(QPointF(lx0, yOf(r0)), QPointF(lx1, yOf(r1))), Qt::IntersectClip);
        p.drawLines(band.data(), int(band.size()));
        p.restore();
    }
    // One pen blended over the same pixels in another order gives the same result: the
    // lines that are not vertical may come last.
    p.drawLines(others.data(), int(others.size()));
    return true;
}

} // namespace pulvex
