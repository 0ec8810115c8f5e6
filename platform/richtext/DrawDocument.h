#pragma once
// Drawing a whole document as an editor would while it is scrolled through,
// for the layout helper: what a window can show of it, pictures below the
// first screen included, is then paid for before the window shows it.
#include <QSize>

class QPalette;
class QTextDocument;

namespace pulvex {

// Draws every part of doc's laid-out area, one viewport-sized piece at a time.
void DrawWholeDocument(QTextDocument* doc, const QSize& viewport, const QPalette& palette);

} // namespace pulvex
