/*
 * Turns seance dates into sortable keys, compares participant names and seance dates, and builds
 * each seance's caption and picture index for the two lists. All of these are plain functions with
 * no shared state.
 */
#include "mainwindow/TreeRules.h"

#include "platform/core/RtlText.h"

namespace pulvex {

// Reading Copy's positions as 1-based, as the header's format implies, "28-10-2000 20:28:28"
// becomes "200010282028", so text order is time order.
QString SeanceDateKey(const QString& date)
{
    return Copy(date, 7, 4) + Copy(date, 4, 2) + Copy(date, 1, 2) + Copy(date, 12, 2) +
           Copy(date, 15, 2);
}

int CompareNodeNames(const QString& a, const QString& b)
{
    return CompareText(a, b);
}

int CompareSeanceDates(const QString& dateA, const QString& dateB)
{
    return CompareText(SeanceDateKey(dateA), SeanceDateKey(dateB));
}

QString SeanceCaption(const QString& prefix, const QString& unfinishedMark, const QString& date,
                      const QString& status)
{
    QString s = prefix + u' ' + date;
    if (status != u"1")
        s += u' ' + unfinishedMark;
    return s;
}

// The checks run in order. An unfinished seance gets 0 whatever its type, and a finished training
// seance gets 9 even when its exchange dates are set.
int SeanceImageIndex(const TSeanceLook& s)
{
    if (s.Status != u"1")
        return 0;
    if (s.DataType == 1)
        return 9;
    if (s.DataType == 2)
        return 7;
    if (!s.PatSyncDateFrom.isEmpty())
        return s.PatSyncViewed ? 4 : 3;
    if (!s.PatSyncDateTo.isEmpty())
        return 2;
    return 1;
}

} // namespace pulvex
