#include "review/atlas/AtlasPerson.h"

#include "review/SessionIDs.h"
#include "shell/Database.h"

namespace pulvex {

TAtlasPerson ParticipantAgeAndSex(TDB* db, const QString& sessionID)
{
    TAtlasPerson p;
    if (!db || !db->Patient || sessionID.isEmpty())
        return p;
    const QString participant = db->GetParentIDFromID(SessionFolderOf(sessionID));
    if (participant.isEmpty() || !db->Patient->Find(participant))
        return p;
    const QString sex = db->Patient->GetValue(QStringLiteral("Gender"));
    p.Sex = sex == u"M" || sex == u"W" ? sex : QString();
    p.Age = db->Patient->GetValue(QStringLiteral("Age"));
    return p;
}

} // namespace pulvex
