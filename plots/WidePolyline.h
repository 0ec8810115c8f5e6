#pragma once
// A polyline of a wide pen, drawn as QPainter::drawPolyline draws it, pixel for pixel.
#include <QPolygonF>

class QPainter;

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
bool DrawPolyline(QPainter& p, const QPolygonF& line);

} // namespace pulvex
