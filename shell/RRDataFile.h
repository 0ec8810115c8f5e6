#pragma once
// RR files made by a detector run over a recorded signal (the re-detection of a
// session's beats, the conversion of an outside ECG): a .bfd file whose header
// is always the same 55 bytes and names no participant, then one 8-byte record
// per beat: the beat time in seconds and a second value that depends on the
// detector.
#include <QByteArray>
#include <QString>

namespace pulvex {

// The fixed header, its closing 00 byte included.
QByteArray RRDataFileHeader();

// Appends one record (two little-endian 32-bit floats: time, value). Returns true,
// so that it can stand where a record writer that may fail is expected.
bool AppendRRDataRecord(QByteArray& records, float time, float value);

// Writes fileName as the header followed by records (whole 8-byte records), beside
// the old file and renamed over it only once complete: false, with the reason in
// error, leaves the old file as it was. A new file is the owner's alone; a
// replaced one keeps its permissions.
bool CreateRRDataFile(const QString& fileName, const QByteArray& records, QString* error = nullptr);

} // namespace pulvex
