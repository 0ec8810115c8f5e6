#pragma once
// The product's side of the session boundaries: the .bfd files of the seance
// folder and the settings in the current participant's record.
#include "sessions/TrainingPorts.h"

namespace pulvex {

class TDB;

class TBFDSessionFiles : public ISessionFiles {
public:
    int Create(const QString& seanceID, const QString& fileName) override;
    bool Write(int handle, float value, float time) override;
    bool Flush(int handle) override;
    bool Close(int handle) override;
};

// Database->Patient's current record; nothing when there is no database.
class TPatientSettings : public IParticipantSettings {
public:
    explicit TPatientSettings(TDB** db);
    QString GetValue(const QString& name) override;
    void SetValue(const QString& name, const QString& value) override;
    void Update() override;

private:
    TDB** m_db;
};

} // namespace pulvex
