#pragma once
// The .bfd signal file: an 8-bit text header ("ECG DATA FILE", "Version=1.01",
// "Patient=" + name, "<DATA>", each line ended by CR LF except the last, which
// ends in one 00 byte), then records of two little-endian 32-bit floats, Time
// then Value. Readers never parse the header: records begin after the first
// 00 byte. A file is shared with nobody while it is open, for writing or
// mapped (flock, exclusive, non-blocking).
#include "shell/Database.h"

#include <QString>

#include <bit>
#include <cstring>

namespace pulvex {

static_assert(std::endian::native == std::endian::little, "records are addressed in place");

// An open signal file for writing: a file descriptor, or INVALID_BFD_HANDLE.
using TBFDHandle = int;
inline constexpr TBFDHandle INVALID_BFD_HANDLE = -1;

// Creates seanceID + fileName + ".bfd" (replacing a file nobody has open) and
// writes its header with the name of the participant above seanceID, which
// Database->Patient is moved to. INVALID_BFD_HANDLE when the file cannot be
// created or its header not written.
TBFDHandle CreateBFDFile(const QString& seanceID, const QString& fileName, TDB* db = Database);
// Creates the file fileName (replacing a file nobody has open) with the fixed
// header of detector-made files (RRDataFileHeader) for records streamed through
// WriteBFDRecord, shared with nobody while open. INVALID_BFD_HANDLE when it cannot
// be created or its header not written.
TBFDHandle OpenRRDataFile(const QString& fileName);
// Appends one record to the handle's buffer in memory; the buffer goes to the
// file at FlushBFDFile (a session flushes once per read tick, so a crash loses at
// most the last tick), when it grows large, and at CloseBFDFile. False for the
// invalid handle, or when a write made here failed.
bool WriteBFDRecord(TBFDHandle handle, float value, float time);
// Writes the buffered records. False when the write failed (a full disk): the
// records not written are dropped, and a partly written record is cut off again,
// so the file always ends on a whole record and later records keep their places.
bool FlushBFDFile(TBFDHandle handle);
// Flushes and closes; false when the flush failed.
bool CloseBFDFile(TBFDHandle handle);

// folder + name + "." + ext, or folder + name when ext is empty.
QString MakeDataFileName(const QString& folder, const QString& name, const QString& ext);

// An open read-write view of a whole signal file, owned by the caller from
// OpenBFDMapping to CloseBFDMapping. (No mapping handle: on this system the
// descriptor and the view are all there is.)
struct TBFDMapping {
    int FileHandle = -1;
    // The first record: the byte after the header's 00 byte (the end of the
    // view when there is none). Changes through it reach the file.
    unsigned char* Records = nullptr;
    qsizetype Count = 0;
    unsigned char* View = nullptr;
    qsizetype ViewSize = 0;

    // Record i read in place; any alignment (the header has any length). The
    // records are never copied: readers of the whole series load them from
    // Records the same way.
    float Time(qsizetype i) const { return FloatAt(i * 8); }
    float Value(qsizetype i) const { return FloatAt(i * 8 + 4); }

private:
    float FloatAt(qsizetype offset) const
    {
        float f;
        std::memcpy(&f, Records + offset, sizeof f);
        return f;
    }
};

// nullptr for a missing, empty or locked file (open for writing or mapped).
TBFDMapping* OpenBFDMapping(const QString& fileName);
bool CloseBFDMapping(TBFDMapping* mapping);

} // namespace pulvex
