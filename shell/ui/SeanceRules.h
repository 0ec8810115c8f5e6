#pragma once
// Rules of the seance list and the participant card that need no widgets.
#include <QDateTime>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

namespace pulvex {

// The record date text of a seance: "dd-mm-yyyy hh:nn:ss".
QString SeanceDateText(const QDateTime& t);

// Session n (0 for the base session, 1 to 5 for the others): "" or "n+1_".
QString SessionPrefix(int tag);
// Picture of a session button in the main picture list, by the seance's kind:
// monitoring 15 on all, training 15 on the base session and 16 on the others,
// anything else 14.
int SessionButtonImage(int dataType, int tag);

// Where a question about a node opens: the lower right corner of the node's
// text (in the tree's client coordinates) kept inside the client area, moved
// to the screen by `toScreen`, then kept so a 300 x 170 box stays on screen.
QPoint NearNodeBoxPosition(QPoint textCorner, const QRect& client, QPoint toScreen,
                           const QSize& screen);

// The card values the anthropometry check looks at, as typed.
struct TAnthropometry {
    QString Height, ArmSpan, EyeDistance, ShoulderWidth, ClothingSize, Weight, Sex;
};
// One CRLF-led line per missing or unusable value, in the card's order;
// empty when everything is there.
QString AnthropometryCheck(const TAnthropometry& a);

// Name=Value lines of pasted participant data, split at any line break.
QStringList SplitPastedLines(const QString& text);

} // namespace pulvex
