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
// Returns whether it drew in strips.
bool DrawPolyline(QPainter& p, const QPolygonF& line);

} // namespace pulvex
