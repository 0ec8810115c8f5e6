#pragma once
// A polyline of a wide pen, drawn as QPainter::drawPolyline draws it, pixel for pixel.
#include <QPolygonF>

#include <memory>

class QPainter;
class QPen;
class QTransform;

namespace pulvex {

// Draws line (points in x order) with the painter's pen. The raster engine fills the outline
// of an antialiased wide stroke in bands of as many cells as a small fixed pool holds, each
// band walking every edge of the outline: a few hundred points across a picture of twice the
// pixels cost tens of milliseconds. The line is therefore drawn in strips of a few dozen
// columns, each strip under a clip of its own with only the points whose stroke reaches into
// it: the outline there is the whole line's, so every pixel gets the same coverage, once.
// The engine also hands every few hundred spans of coverage to the global thread pool and
// waits for them, unless it already runs on a thread of that pool: into pixels the strips
// are therefore drawn on threads of the pool, a few hundred columns to each, on images of
// their own that are then laid over the picture, which blends each pixel as the stroke
// itself would. Returns whether it drew in strips.
// A stroke prepared with the painter's device transform, pen and the same points is laid over
// instead, once its pieces are drawn.
class PreparedPolyline;
bool DrawPolyline(QPainter& p, const QPolygonF& line, PreparedPolyline* prepared = nullptr);

// Starts drawing on the pool the stroke that DrawPolyline would draw, antialiased, with this
// device transform and pen, for a paint to come: the work of the pieces is done meanwhile.
// Null where DrawPolyline would not draw in pieces.
std::shared_ptr<PreparedPolyline> PreparePolyline(const QTransform& device, const QPen& pen,
                                                  const QPolygonF& line);
// Whether DrawPolyline with this painter and points would lay the prepared stroke over.
bool PreparedFor(const PreparedPolyline& stroke, const QPainter& p, const QPolygonF& line);

} // namespace pulvex
