#pragma once
// A session identifier is the seance folder (ending in "/") followed by the
// session prefix: nothing for the seance's main session, the session number
// and "_" for the training sub-sessions. Every file of the session is the
// identifier followed by the file name.
#include <QString>

namespace pulvex {

// The seance folder: everything up to and including the last "/".
QString SessionFolderOf(const QString& sessionID);
// The session prefix: the text after the last "/" (empty for a main session).
QString SessionFilePartOf(const QString& sessionID);
// A training sub-session: the identifier ends in "_".
bool IsSubSessionID(const QString& sessionID);
// Neither empty nor a sub-session: the session has its analysis tabs.
bool IsMainSessionID(const QString& sessionID);

} // namespace pulvex
