#include "review/SessionIDs.h"

namespace pulvex {

QString SessionFolderOf(const QString& sessionID)
{
    return sessionID.left(sessionID.lastIndexOf(u'/') + 1);
}

QString SessionFilePartOf(const QString& sessionID)
{
    return sessionID.mid(sessionID.lastIndexOf(u'/') + 1);
}

bool IsSubSessionID(const QString& sessionID)
{
    return sessionID.endsWith(u'_');
}

bool IsMainSessionID(const QString& sessionID)
{
    return !sessionID.isEmpty() && !IsSubSessionID(sessionID);
}

} // namespace pulvex
