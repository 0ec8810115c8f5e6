#pragma once
// Age and sex for choosing the atlas's picture set.
#include <QString>

namespace pulvex {

class TDB;

struct TAtlasPerson {
    QString Sex; // "M", "W" or empty
    QString Age; // as typed on the card
};

// From the stored record of the participant the session belongs to; empty
// texts when it is not found.
TAtlasPerson ParticipantAgeAndSex(TDB* db, const QString& sessionID);

} // namespace pulvex
