#include "sessions/SessionRecords.h"

#include "shell/BFDFile.h"
#include "shell/Database.h"

namespace pulvex {

int TBFDSessionFiles::Create(const QString& seanceID, const QString& fileName)
{
    return CreateBFDFile(seanceID, fileName);
}

bool TBFDSessionFiles::Write(int handle, float value, float time)
{
    return WriteBFDRecord(handle, value, time);
}

bool TBFDSessionFiles::Flush(int handle)
{
    return FlushBFDFile(handle);
}

bool TBFDSessionFiles::Close(int handle)
{
    return CloseBFDFile(handle);
}

TPatientSettings::TPatientSettings(TDB** db) : m_db(db) {}

QString TPatientSettings::GetValue(const QString& name)
{
    return *m_db ? (*m_db)->Patient->GetValue(name) : QString();
}

void TPatientSettings::SetValue(const QString& name, const QString& value)
{
    if (*m_db)
        (*m_db)->Patient->SetValue(name, value);
}

void TPatientSettings::Update()
{
    if (*m_db)
        (*m_db)->Patient->Update();
}

} // namespace pulvex
