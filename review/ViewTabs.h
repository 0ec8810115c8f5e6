#pragma once
// Which analysis tabs the results view shows. The signal tab always shows.
#include <QString>

namespace pulvex {

struct TViewTabs {
    bool Spectrum = false;
    bool Hist = false;
    bool Indexes = false;
    bool Statistics = false; // online variant only
    bool Music = false;      // online variant only
    bool Atlas = false;      // online variant only
};

// Before any session.
TViewTabs TabsAtCreation(bool onlineVariant);
// For a session: a main session shows its analysis, a training sub-session and
// the empty view only the signal tab.
TViewTabs TabsForSession(bool onlineVariant, const QString& sessionID);

} // namespace pulvex
