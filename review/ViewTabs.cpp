#include "review/ViewTabs.h"

#include "review/SessionIDs.h"

namespace pulvex {

TViewTabs TabsAtCreation(bool onlineVariant)
{
    TViewTabs t;
    t.Spectrum = t.Hist = t.Indexes = true;
    t.Statistics = t.Music = t.Atlas = onlineVariant;
    return t;
}

TViewTabs TabsForSession(bool onlineVariant, const QString& sessionID)
{
    const bool main = IsMainSessionID(sessionID);
    TViewTabs t;
    t.Spectrum = t.Hist = t.Indexes = main;
    t.Statistics = t.Music = t.Atlas = main && onlineVariant;
    return t;
}

} // namespace pulvex
