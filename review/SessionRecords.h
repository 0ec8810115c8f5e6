#pragma once
// The values the results view keeps in the seance and participant records:
// the intervalogram limits, the acceptance of suspicious intervals and the
// ECG inversion. Each function positions the shared record-set cursors on the
// records it reads or writes; none of them touches a record it cannot find.
#include "shell/Database.h"

#include <QString>

#include <optional>

namespace pulvex {

struct TIVGLimits {
    float Low = 300;   // ms
    float High = 1400; // ms
};

// Where the limits of a seance come from: its participant, or the seance itself
// ("UseIVG" = "1").
enum class TIVGScope { Patient, Observation };

// Finds the seance record with exactly this identifier, listing its
// participant's seances first when the set shows another participant. A
// sub-session has no record of its own: false without moving anything.
bool FindSeanceRecord(TDB* db, const QString& seanceID);

// The limits shown for a session and, when its seance record was found,
// where they come from.
struct TIVGSetting {
    TIVGLimits Limits;
    std::optional<TIVGScope> Scope;
};
TIVGSetting ReadIVGLimits(TDB* db, const QString& sessionID);
// Stores the limits for the participant (and clears the seance's own) or for
// the seance only.
void SaveIVGLimits(TDB* db, const QString& sessionID, TIVGScope scope, const TIVGLimits& limits);

// The seance record's acceptance flag (key: session prefix + "IgnoreInvalidRR").
QString AcceptanceKeyOf(const QString& sessionID);
bool ReadAcceptanceFlag(TDB* db, const QString& sessionID);
// Writes the flag only when it differs from the stored one.
void StoreAcceptanceFlag(TDB* db, const QString& sessionID, bool accepted);

// "InverseECG" of the session's seance record.
bool ReadInverseECG(TDB* db, const QString& sessionID);
// Flips the stored flag; false, with the record as its file holds it, when the
// record was not found or could not be written.
bool ToggleInverseECG(TDB* db, const QString& sessionID);

} // namespace pulvex
