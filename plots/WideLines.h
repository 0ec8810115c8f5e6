#pragma once
// Many lines of one pen, drawn as QPainter::drawLines draws them, pixel for pixel.
#include <QLineF>

class QPainter;

namespace pulvex {

// Draws lines with the painter's pen. Where the pen is wider than a device pixel (a
// one-pixel line in a picture of twice the pixels), the raster engine fills every line
// taller than about a hundred rows on its thread pool and waits for it: on a busy
// machine that wait is most of a dense chart's picture. Vertical lines are then drawn
// in horizontal bands of fewer rows, each band under a clip of its own: the same rows
// and columns, each pixel blended as often with the same colour, on this thread.
// Returns whether it drew in bands.
bool DrawLines(QPainter& p, const QLineF* lines, int count);

} // namespace pulvex
