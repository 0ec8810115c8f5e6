#pragma once
// "Info.txt", the record file of every database folder: "BFD1.0", FF FE, then
// UTF-16LE Name=Value lines each ended by CR LF. Unsigned (legacy) files are read
// as Windows-1251 with their 00 bytes removed.
#include <QString>
#include <QStringList>

namespace pulvex {

// Throw EFileError when the file cannot be created, written or opened.
void SaveInfoFile(const QString& fileName, const QStringList& lines);
void LoadInfoFile(const QString& fileName, QStringList& lines);

QString EscapeInfoValue(const QString& value);
QString UnescapeInfoValue(const QString& stored);

// Bytes of a record file and their decoding, without touching the disk.
QByteArray EncodeInfoFile(const QStringList& lines);
QStringList DecodeInfoFile(const QByteArray& bytes);

// Name=Value access on the in-memory record: names match without regard to case
// (full Unicode folding), the first matching line wins, an empty value removes the
// line, a line without "=" matches nothing. Values are handled as stored.
QString InfoGetValue(const QStringList& lines, const QString& name);
void InfoSetValue(QStringList& lines, const QString& name, const QString& value);
int InfoIndexOfName(const QStringList& lines, const QString& name);

} // namespace pulvex
