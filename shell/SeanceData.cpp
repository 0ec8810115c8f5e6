#include "shell/SeanceData.h"

#include "platform/core/RtlText.h"

namespace pulvex {

bool ReadPatientRecord(TPatientData& data, TDB* db)
{
    if (!db)
        return false;
    data.ID = db->Patient->ID();
    data.Caption = db->Patient->GetValue(QStringLiteral("Name"));
    return true;
}

bool CreateSeanceRecord(const QString& patientID, TSeanceData& data, TSeanceDBObject* seances)
{
    if (!seances)
        seances = Database ? Database->Seance.get() : nullptr;
    if (!seances)
        return false;
    seances->WriteParentID(patientID);
    const bool added = seances->Add(QString());
    if (added) {
        seances->SetValue(QStringLiteral("Date"), data.Date);
        seances->SetValue(QStringLiteral("Status"), data.Status);
        seances->SetValue(QStringLiteral("Name"), data.Caption);
        seances->SetValue(QStringLiteral("DataType"), QString::number(data.DataType));
        data.ID = seances->ID();
        seances->Update();
    }
    return added;
}

bool DeleteSeanceRecord(const QString& seanceID, TDB* db)
{
    if (!db)
        return false;
    db->Seance->WriteParentID(db->GetParentIDFromID(seanceID));
    return db->Seance->Find(seanceID) && db->Seance->Delete();
}

bool ReadSeanceRecord(TSeanceData& data, TSeanceDBObject* seances)
{
    if (!seances)
        seances = Database ? Database->Seance.get() : nullptr;
    if (!seances)
        return false;
    const auto value = [&](const char* key) { return seances->GetValue(QString::fromLatin1(key)); };
    data.ID = seances->ID();
    data.GUID = value("GUID");
    data.PatCanSync = value("PatCanSync") == u"1";
    data.PatSyncViewed = value("PatSyncViewed") == u"1";
    data.PatSyncDateTo = value("PatSyncDateTo");
    data.PatSyncDateFrom = value("PatSyncDateFrom");
    data.Date = value("Date");
    data.Status = value("Status");
    data.Caption = value("Name");
    data.DataType = StrToIntDef(value("DataType"), 0);
    return true;
}

} // namespace pulvex
