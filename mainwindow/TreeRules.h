#pragma once
// Order, captions and pictures of the participant and course lists.
#include <QString>

namespace pulvex {

// "dd-mm-yyyy hh:nn:ss" -> "yyyymmddhhnn"; the seconds do not count.
QString SeanceDateKey(const QString& date);
// Participant names: character codes after folding ASCII letters to one case.
int CompareNodeNames(const QString& a, const QString& b);
// Seances by their date keys, compared as names; below 0 when a is older.
int CompareSeanceDates(const QString& dateA, const QString& dateB);
// The seance's text in the course list: prefix, date and, for an unfinished
// seance (Status not "1"), the unfinished mark.
QString SeanceCaption(const QString& prefix, const QString& unfinishedMark, const QString& date,
                      const QString& status);

// The seance fields that choose a picture.
struct TSeanceLook {
    QString Status;
    int DataType = 0;
    bool PatSyncViewed = false;
    QString PatSyncDateTo;
    QString PatSyncDateFrom;
};
// Index in the main window's picture list: 0 unfinished, 9 training, 7 game; other
// finished seances by exchange state: 4 reply viewed, 3 reply unread, 2 sent, 1 none.
int SeanceImageIndex(const TSeanceLook& s);
// Participants are at level 0 and show picture level + 1.
inline int PatientImageIndex(int level) { return level + 1; }

} // namespace pulvex
