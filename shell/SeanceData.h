#pragma once
// The records behind the nodes of the participant and seance trees, and the
// operations that create, read and delete seance records.
#include "shell/Database.h"

#include <QString>

namespace pulvex {

enum class TDataKind { dkPatient, dkSeance };

class TDataObject {
public:
    virtual ~TDataObject() = default;
    virtual TDataKind Kind() const { return TDataKind::dkSeance; }

    QString ID;
    QString Caption;
    bool Modify = false;
};

class TPatientData : public TDataObject {
public:
    TDataKind Kind() const override { return TDataKind::dkPatient; }
};

class TSeanceData : public TDataObject {
public:
    QString GUID;
    bool PatCanSync = false;
    bool PatSyncViewed = false;
    QString PatSyncDateTo;
    QString PatSyncDateFrom;
    QString Date;
    QString Status;
    int DataType = 0;
};

// Copies the current participant of db (positioned by the caller).
bool ReadPatientRecord(TPatientData& data, TDB* db = Database);

// Adds a seance under patientID (seances: nullptr means Database->Seance) and
// stores data's Date, Status, Caption (as "Name") and DataType; data.ID gets
// the new identifier. False when the seance folder could not be made.
bool CreateSeanceRecord(const QString& patientID, TSeanceData& data,
                        TSeanceDBObject* seances = nullptr);

// Removes the seance and its folder with every file in it; false when it is
// not listed under its participant or its folder could not be removed.
bool DeleteSeanceRecord(const QString& seanceID, TDB* db = Database);

// Copies the current record of seances (nullptr means Database->Seance).
bool ReadSeanceRecord(TSeanceData& data, TSeanceDBObject* seances = nullptr);

} // namespace pulvex
