#pragma once
// The markers of list items as they are shown, saved and printed.
//
// Qt before 6.6 draws every list from 1, whatever number it starts at. The
// items of a list that starts elsewhere are marked so that Qt draws no marker
// of its own; the program's editors draw it instead (DrawListMarkers), and a
// copy made for printing writes it out (WriteListMarkersOut). The list keeps
// its style and start, so what is saved is unchanged.
#include <QString>
#include <QTextFormat>

class QPaintDevice;
class QPainter;
class QPalette;
class QRectF;
class QTextBlock;
class QTextCursor;
class QTextDocument;

namespace pulvex::rtf {

// The marker of a numbered item numbered n: the list's prefix, n in the
// list's style, its suffix.
QString ListNumberText(const QTextListFormat& fmt, int n);

// The marker text a list item shows, counted from its list's start; empty for
// bullets and for a block outside a list.
QString ListItemText(const QTextBlock& block);

// Marks a list item's format so that the program, not Qt, draws its marker;
// nothing where Qt counts from the list's start itself.
void LeaveListMarkerToProgram(QTextBlockFormat* fmt);
// True when block is a list item whose marker Qt leaves to the program.
bool ListMarkerLeftToProgram(const QTextBlock& block);

// Draws the markers Qt leaves to the program of the blocks that reach into
// clip (document coordinates), where and as Qt draws its own; as in Qt, the
// marker of an item is highlighted when `selection` runs into it from before.
void DrawListMarkers(QPainter* painter, const QTextDocument& doc, const QRectF& clip,
                     const QPalette& palette, const QTextCursor& selection);

// For a copy that is printed: Qt lays out and draws the pages of its own
// copy, so each marker left to the program becomes text of its item, hanging
// where the marker stands on `device`, the printer. Never for a document the
// user edits.
void WriteListMarkersOut(QTextDocument* copy, QPaintDevice* device);

} // namespace pulvex::rtf
