#include "review/SessionRecords.h"

#include "review/SessionIDs.h"
#include "shell/Errors.h"
#include "shell/Paths.h"

namespace pulvex {
namespace {

const QString kUseIVG = QStringLiteral("UseIVG");
const QString kIVGMin = QStringLiteral("IVG_Min");
const QString kIVGMax = QStringLiteral("IVG_Max");
const QString kInverseECG = QStringLiteral("InverseECG");
const QString kIgnoreInvalidRR = QStringLiteral("IgnoreInvalidRR");

TIVGLimits LimitsOf(const TDBCustomObject& record)
{
    return {DotTextToFloatDef(record.GetValue(kIVGMin), 300),
            DotTextToFloatDef(record.GetValue(kIVGMax), 1400)};
}

void WriteLimits(TDBCustomObject& record, const TIVGLimits& limits)
{
    record.SetValue(kIVGMin, FloatToDotText(limits.Low));
    record.SetValue(kIVGMax, FloatToDotText(limits.High));
}

bool FindPatientOf(TDB* db, const QString& seanceID)
{
    return db && db->Patient && db->Patient->Find(db->GetParentIDFromID(seanceID));
}

} // namespace

bool FindSeanceRecord(TDB* db, const QString& seanceID)
{
    if (!db || !db->Seance || seanceID.isEmpty() || IsSubSessionID(seanceID))
        return false;
    const QString parent = db->GetParentIDFromID(seanceID);
    if (parent.isEmpty())
        return false;
    if (db->Seance->ParentID() != parent)
        db->Seance->SetParentID(parent);
    return db->Seance->Find(seanceID);
}

TIVGSetting ReadIVGLimits(TDB* db, const QString& sessionID)
{
    TIVGSetting s;
    if (!FindSeanceRecord(db, sessionID))
        return s;
    if (db->Seance->GetValue(kUseIVG) == QLatin1String("1")) {
        s.Scope = TIVGScope::Observation;
        s.Limits = LimitsOf(*db->Seance);
        return s;
    }
    s.Scope = TIVGScope::Patient;
    if (FindPatientOf(db, sessionID))
        s.Limits = LimitsOf(*db->Patient);
    return s;
}

void SaveIVGLimits(TDB* db, const QString& sessionID, TIVGScope scope, const TIVGLimits& limits)
{
    if (!db)
        return;
    if (scope == TIVGScope::Patient) {
        if (FindPatientOf(db, sessionID)) {
            WriteLimits(*db->Patient, limits);
            db->Patient->Update();
        }
        if (FindSeanceRecord(db, sessionID)) {
            db->Seance->SetValue(kUseIVG, QStringLiteral("0"));
            db->Seance->Update();
        }
    } else if (FindSeanceRecord(db, sessionID)) {
        db->Seance->SetValue(kUseIVG, QStringLiteral("1"));
        WriteLimits(*db->Seance, limits);
        db->Seance->Update();
    }
}

QString AcceptanceKeyOf(const QString& sessionID)
{
    return SessionFilePartOf(sessionID) + kIgnoreInvalidRR;
}

bool ReadAcceptanceFlag(TDB* db, const QString& sessionID)
{
    return FindSeanceRecord(db, SessionFolderOf(sessionID)) &&
           db->Seance->GetValue(AcceptanceKeyOf(sessionID)) == QLatin1String("1");
}

void StoreAcceptanceFlag(TDB* db, const QString& sessionID, bool accepted)
{
    if (!FindSeanceRecord(db, SessionFolderOf(sessionID)))
        return;
    const QString key = AcceptanceKeyOf(sessionID);
    if ((db->Seance->GetValue(key) == QLatin1String("1")) == accepted)
        return;
    db->Seance->SetValue(key, accepted ? QStringLiteral("1") : QStringLiteral("0"));
    db->Seance->Update();
}

bool ReadInverseECG(TDB* db, const QString& sessionID)
{
    return FindSeanceRecord(db, SessionFolderOf(sessionID)) &&
           db->Seance->GetValue(kInverseECG) == QLatin1String("1");
}

bool ToggleInverseECG(TDB* db, const QString& sessionID)
{
    const QString seance = SessionFolderOf(sessionID);
    if (!FindSeanceRecord(db, seance))
        return false;
    const bool on = db->Seance->GetValue(kInverseECG) == QLatin1String("1");
    db->Seance->SetValue(kInverseECG, on ? QStringLiteral("0") : QStringLiteral("1"));
    bool stored = false;
    try {
        stored = db->Seance->Update();
    } catch (const EFileError&) {
        // Reported through the result; the record is read back below.
    }
    if (!stored)
        db->Seance->Find(seance); // the record shows again what its file holds
    return stored;
}

} // namespace pulvex
