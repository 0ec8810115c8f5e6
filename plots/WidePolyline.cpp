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
#include <utility>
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

// A solid pen wider than a device pixel (a thinner one the engine draws on its own fast path),
// one scale across and down.
bool IsWideStroke(const QTransform& t, const QPen& pen, const QPolygonF& line)
{
    const double scale = t.m11();
    return line.size() >= kFewPoints && t.type() <= QTransform::TxScale && scale > 0 &&
           t.m22() == scale && !pen.isCosmetic() && pen.widthF() * scale > 1 &&
           pen.style() == Qt::SolidLine && pen.brush().style() == Qt::SolidPattern;
}

// Such a pen antialiased, blending over what is there.
bool IsWideStroke(const QPainter& p, const QPolygonF& line)
{
    return IsWideStroke(p.deviceTransform(), p.pen(), line) &&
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

// Part of the stroke on an image of its own, made and drawn by the thread that runs it.
struct Piece {
    QRect area; // in device pixels
    QImage image;
    void Draw(const QTransform& t, const QPen& pen, const QPolygonF& line)
    {
        image = QImage(area.size(), QImage::Format_ARGB32_Premultiplied);
        if (image.isNull())
            return; // the one who lays the pieces over draws it where it is
        image.fill(Qt::transparent);
        QPainter lp(&image);
        lp.setRenderHint(QPainter::Antialiasing, true);
        lp.setTransform(t * QTransform::fromTranslate(-area.left(), -area.top()));
        lp.setPen(pen);
        DrawInStrips(lp, line, 0, image.width());
    }
};

} // namespace

// The stroke's pieces, shared with the threads that draw them: the last release wakes the
// thread that waits, which may go on while that release is still inside the semaphore.
class PreparedPolyline {
public:
    PreparedPolyline(const QTransform& t, const QPen& pen, const QPolygonF& line)
        : m_t(t), m_pen(pen), m_line(line)
    {
    }

    // Pieces side by side over area, a piece for each thread the pool has, each a few
    // strips wide at least.
    void Start(const QRect& area, const std::shared_ptr<PreparedPolyline>& self)
    {
        QThreadPool* pool = QThreadPool::globalInstance();
        const int count =
            std::clamp(area.width() / kPieceColumns, 1, std::max(1, pool->maxThreadCount()));
        m_pieces.resize(static_cast<size_t>(count));
        for (int k = 0; k < count; ++k) {
            const int left = area.left() + area.width() * k / count;
            const int right = area.left() + area.width() * (k + 1) / count;
            m_pieces[size_t(k)].area = QRect(left, area.top(), right - left, area.height());
        }
        for (Piece& piece : m_pieces) {
            if (pool->tryStart([self, drawn = &piece] {
                    drawn->Draw(self->m_t, self->m_pen, self->m_line);
                    self->m_done.release();
                }))
                ++m_started;
            else
                piece.Draw(m_t, m_pen, m_line);
        }
    }

    bool Fits(const QPainter& p, const QPolygonF& line) const
    {
        return p.deviceTransform() == m_t && p.pen() == m_pen && line == m_line;
    }

    // Waits for the pieces and lays them over what the painter has drawn.
    void Compose(QPainter& p)
    {
        m_done.acquire(std::exchange(m_started, 0));
        for (const Piece& piece : m_pieces)
            if (piece.image.isNull())
                DrawInStrips(p, m_line, piece.area.left(), piece.area.right() + 1);
        p.save();
        // Device pixels one for one: the painter's own scale of the device undone.
        p.setTransform((p.transform().inverted() * m_t).inverted());
        for (const Piece& piece : m_pieces)
            if (!piece.image.isNull())
                p.drawImage(piece.area.topLeft(), piece.image);
        p.restore();
    }

private:
    const QTransform m_t;
    const QPen m_pen;
    const QPolygonF m_line;
    std::vector<Piece> m_pieces;
    QSemaphore m_done;
    int m_started = 0;
};

namespace {

// The stroke in pieces on the pool, over the device pixels it reaches within clip (device
// pixels, null for no clip). Null where it is better drawn where it is.
std::shared_ptr<PreparedPolyline> StartPieces(const QTransform& t, const QPen& pen,
                                              const QPolygonF& line, const QRectF* clip)
{
    const double reach = pen.widthF() * t.m11() * std::max(1.0, pen.miterLimit()) + 2;
    QRectF bounds = t.mapRect(line.boundingRect()).adjusted(-reach, -reach, reach, reach);
    if (clip)
        bounds &= clip->adjusted(-2, -2, 2, 2);
    if (!(bounds.width() * bounds.height() < kMaxLayerPixels))
        return nullptr;
    const QRect area = bounds.toAlignedRect();
    if (area.isEmpty())
        return nullptr;
    auto stroke = std::make_shared<PreparedPolyline>(t, pen, line);
    stroke->Start(area, stroke);
    return stroke;
}

} // namespace

std::shared_ptr<PreparedPolyline> PreparePolyline(const QTransform& device, const QPen& pen,
                                                  const QPolygonF& line)
{
    if (!IsWideStroke(device, pen, line) ||
        QThreadPool::globalInstance()->contains(QThread::currentThread()))
        return nullptr;
    return StartPieces(device, pen, line, nullptr);
}

namespace {

// Only into pixels, from a thread of no pool, fully opaque.
bool DrawsInPieces(const QPainter& p, const QPolygonF& line)
{
    QThreadPool* pool = QThreadPool::globalInstance();
    return IsWideStroke(p, line) && p.paintEngine() &&
           p.paintEngine()->type() == QPaintEngine::Raster && pool &&
           !pool->contains(QThread::currentThread()) && p.opacity() == 1;
}

} // namespace

bool PreparedFor(const PreparedPolyline& stroke, const QPainter& p, const QPolygonF& line)
{
    return DrawsInPieces(p, line) && stroke.Fits(p, line);
}

bool DrawPolyline(QPainter& p, const QPolygonF& line, PreparedPolyline* prepared)
{
    if (!DrawsInPieces(p, line))
        return DrawInStrips(p, line);
    if (prepared && prepared->Fits(p, line)) {
        prepared->Compose(p);
        return true;
    }
    const QTransform t = p.deviceTransform();
    const QRectF clip = p.hasClipping() ? t.mapRect(p.clipBoundingRect()) : QRectF();
    const auto stroke = StartPieces(t, p.pen(), line, p.hasClipping() ? &clip : nullptr);
    if (!stroke)
        return DrawInStrips(p, line);
    stroke->Compose(p);
    return true;
}

} // namespace pulvex
