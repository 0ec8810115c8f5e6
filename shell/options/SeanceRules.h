#pragma once
// Rules of the seance list and the participant card that need no widgets.
#include <QDateTime>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include "shell/SeanceData.h"

namespace pulvex {

// The record date text of a seance: "dd-mm-yyyy hh:nn:ss".
QString SeanceDateText(const QDateTime& t);

// Stores a recorded seance's kind, start and status "1" (db's seance set is
// moved to it). When the record cannot be written (a full disk) the seance is
// marked as recorded, which needs no room, and false comes back with the
// write's error; CompletePendingSeance finishes the record later.
bool StoreRecordedSeance(const QString& seanceID, int dataType, const QDateTime& start,
                         QString* error, TDB* db = Database);
// Finishes the record of a seance marked by StoreRecordedSeance when the disk
// now allows it, and updates data; true when it did. Quiet on failure: the
// mark stays for the next try, and data's date is the recording's start all the
// same; *error, when given, takes the write's error.
bool CompletePendingSeance(TSeanceData& data, TDB* db = Database, QString* error = nullptr);
// Whether the seance's recording still waits for its record to be completed.
bool IsSeancePending(const TSeanceData& data);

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
