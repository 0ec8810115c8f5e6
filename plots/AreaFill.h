#pragma once
// The area under a curve filled as QPainter::drawPolygon fills it, pixel for pixel.
#include <QPolygonF>

class QPainter;

namespace pulvex {

// Fills the area between the curve `run` (points in x order) and the horizontal line y = base
// with the painter's brush: the polygon of the run closed along the base. The raster engine
// hands a fill of more than about a hundred row spans to its thread pool and waits for it,
// once per few hundred spans: a curve of a few hundred points, each crossing every row it
// climbs through, costs dozens of such waits, most of a picture's time on a busy machine.
// An aliased solid fill is therefore drawn in pieces of a few segments, split where the curve
// has its vertices, each under clips of a few rows: every pixel filled once, with the same
// colour, on this thread. Returns whether it drew in pieces.
bool FillAreaUnder(QPainter& p, const QPolygonF& run, double base);

} // namespace pulvex
