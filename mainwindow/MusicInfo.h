#pragma once
// Participant and seance texts the heart-song frame asks for by key.
#include <QString>

namespace pulvex {

struct TMusicInfoSource {
    QString Surname, NickName, Age; // the card's fields as shown
    QString SeanceDate;             // "Date" of the current seance record
};

// Keys match ignoring ASCII letter case; an unknown key gives "".
QString AnswerMusicInfo(const QString& what, const TMusicInfoSource& source);

} // namespace pulvex
