#pragma once
// The beat files of a session: the RR file (a .bfd file, one record per beat:
// time in seconds, interval to the next beat in ms, 0 for the last) and
// "badrr.dat" (the 1-based positions of the excluded beats, one per line).
#include "acquisition/analysis/RRData.h"
#include "shell/BFDFile.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace pulvex {

// Empties list, then appends a beat per record of sessionID + name, marked
// excluded when its position is a line of sessionID + "badrr.dat". Missing or
// unreadable files leave the list empty or unmarked.
void LoadRRFile(const QString& sessionID, const QString& name, RRList& list);

// The text of "badrr.dat" for list: CR LF lines; empty when nothing is excluded.
QByteArray BadRRFileText(const RRList& list);

using TBFDRecordWriter = std::function<bool(TBFDHandle handle, float value, float time)>;

// Writes list back as sessionID + "RR.bfd" and sessionID + "badrr.dat" (each
// deleted when it would be empty). The new files are written completely beside
// the old ones and then renamed over them, so a failure leaves the old beats
// on disk. False when anything could not be written, or when the RR file is
// held open by someone else. writeRecord replaces WriteBFDRecord in tests.
bool SaveRRFiles(const QString& sessionID, const RRList& list, TDB* db = Database,
                 const TBFDRecordWriter& writeRecord = WriteBFDRecord);

} // namespace pulvex
