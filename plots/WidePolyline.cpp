#include "plots/WidePolyline.h"

#include <QPaintEngine>
#include <QPainter>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <vector>

namespace pulvex {

namespace {

// Columns per strip: fewer and the points reaching in from both sides are drawn too often.
constexpr int kStripColumns = 32;
// Below this many points one draw costs no more than the strips.
constexpr qsizetype kFewPoints = 24;
// A stroke reaching over more device pixels than this is drawn where it is.
constexpr double kMaxLayerPixels = 4096.0 * 4096.0;
// Device columns of a piece drawn by a thread of its own, at least.
constexpr int kPieceColumns = 256;

// Only an antialiased solid pen wider than a device pixel (a thinner one the engine draws on
// its own fast path), one scale across and down, blending over what is there.
bool IsWideStroke(const QPainter& p, const QPolygonF& line)
{
    const QPen pen = p.pen();
    const QTransform t = p.deviceTransform();
    const double scale = t.m11();
    return line.size() >= kFewPoints && t.type() <= QTransform::TxScale && scale > 0 &&
           t.m22() == scale && !pen.isCosmetic() && pen.widthF() * scale > 1 &&
           pen.style() == Qt::SolidLine && pen.brush().style() == Qt::SolidPattern &&
           p.testRenderHint(QPainter::Antialiasing) &&
           p.compositionMode() == QPainter::CompositionMode_SourceOver;
}

// Draws the strips that reach into device columns [from, to).
bool DrawInStrips(QPainter& p, const QPolygonF& line, int from = INT_MIN, int to = INT_MAX)
{
    if (!IsWideStroke(p, line)) {
        p.drawPolyline(line);
        return false;
    }
    const QPen pen = p.pen();
    const QTransform t = p.deviceTransform();
    const double scale = t.m11();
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
        if (c1 <= from || c >= to)
            continue;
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

// Part of the stroke on an image of its own, drawn by the thread that runs it.
struct Piece {
    QImage image;
    QPoint at; // its top left device pixel
    void Draw(const QTransform& t, const QPen& pen, const QPolygonF& line)
    {
        QPainter lp(&image);
        lp.setRenderHint(QPainter::Antialiasing, true);
        lp.setTransform(t * QTransform::fromTranslate(-at.x(), -at.y()));
        lp.setPen(pen);
        DrawInStrips(lp, line, 0, image.width());
    }
};

} // namespace

bool DrawPolyline(QPainter& p, const QPolygonF& line)
{
    QThreadPool* pool = QThreadPool::globalInstance();
    // Only into pixels, from a thread of no pool, fully opaque.
    if (!IsWideStroke(p, line) || !p.paintEngine() ||
        p.paintEngine()->type() != QPaintEngine::Raster || !pool ||
        pool->contains(QThread::currentThread()) || p.opacity() != 1)
        return DrawInStrips(p, line);
    const QTransform t = p.deviceTransform();
    const QPen pen = p.pen();
    const double reach = pen.widthF() * t.m11() * std::max(1.0, pen.miterLimit()) + 2;
    QRectF bounds = t.mapRect(line.boundingRect()).adjusted(-reach, -reach, reach, reach);
    if (p.hasClipping())
        bounds &= t.mapRect(p.clipBoundingRect()).adjusted(-2, -2, 2, 2);
    if (!(bounds.width() * bounds.height() < kMaxLayerPixels))
        return DrawInStrips(p, line);
    const QRect area = bounds.toAlignedRect();
    if (area.isEmpty())
        return DrawInStrips(p, line);
    // Side by side, a piece for each thread the pool has, each a few strips wide at least.
    const int count =
        std::clamp(area.width() / kPieceColumns, 1, std::max(1, pool->maxThreadCount()));
    std::vector<Piece> pieces(static_cast<size_t>(count));
    for (int k = 0; k < count; ++k) {
        Piece& piece = pieces[size_t(k)];
        const int left = area.left() + area.width() * k / count;
        const int right = area.left() + area.width() * (k + 1) / count;
        piece.at = QPoint(left, area.top());
        piece.image = QImage(right - left, area.height(), QImage::Format_ARGB32_Premultiplied);
        if (piece.image.isNull())
            return DrawInStrips(p, line);
        piece.image.fill(Qt::transparent);
    }
    // Shared with the pieces' threads: the last release wakes this thread, which
    // may return while that release is still inside the semaphore.
    const auto done = std::make_shared<QSemaphore>();
    int started = 0;
    for (Piece& piece : pieces) {
        if (pool->tryStart([done, &t, &pen, &line, drawn = &piece] {
                drawn->Draw(t, pen, line);
                done->release();
            }))
            ++started;
        else
            piece.Draw(t, pen, line);
    }
    done->acquire(started);
    p.save();
    // Device pixels one for one: the painter's own scale of the device undone.
    p.setTransform((p.transform().inverted() * t).inverted());
    for (const Piece& piece : pieces)
        p.drawImage(piece.at, piece.image);
    p.restore();
    return true;
}

} // namespace pulvex
