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
// Renames a file over another (the pair save's only way to replace one).
using TRenameFile = std::function<bool(const QString& from, const QString& to)>;
bool RenameFileOver(const QString& from, const QString& to);

// Holds the exclusive lock of an existing file (the lock signal files use), so
// nobody maps it while it is replaced. Free when the file does not exist.
class FileLock {
public:
    explicit FileLock(const QString& fileName);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    bool ok() const { return m_ok; }

private:
    int m_fd = -1;
    bool m_ok = false;
};

// Deletes a file; true also when there was none.
bool RemoveFileIfExists(const QString& fileName);

// How a save of the session's beat files ended.
enum class TRRFilesSaved {
    Both,    // the new beats and their exclusions are on disk
    Neither, // the old pair is on disk as it was
    // The new beats are on disk beside the old exclusion list: the old RR file could be
    // neither kept nor put back. The list counts beats by position, so it may mark others.
    RRFileOnly,
};

// Writes list back as sessionID + "RR.bfd" and sessionID + "badrr.dat" (each
// deleted when it would be empty), both or neither: the new files are written
// completely beside the old ones, the old RR file is kept aside until the
// exclusion list is in place too, and put back when that fails. Neither when
// anything could not be written, or when the RR file is held open by someone
// else. writeRecord and renameFile replace the file system's in tests.
TRRFilesSaved SaveRRFiles(const QString& sessionID, const RRList& list, TDB* db = Database,
                          const TBFDRecordWriter& writeRecord = WriteBFDRecord,
                          const TRenameFile& renameFile = RenameFileOver);

} // namespace pulvex
