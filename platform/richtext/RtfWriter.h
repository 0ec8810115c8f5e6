#pragma once
// Writes a QTextDocument as RTF that Word, LibreOffice and unrtf read: code page
// 1251 with \uN for characters outside it, fonts, colours, character and
// paragraph formatting, bullet lists, tables and pictures.
#include <QByteArray>

class QTextDocument;

namespace pulvex {

// Pictures read from RTF keep their PNG or JPEG bytes; any other image is
// written as PNG; a metafile kept by ReadRtf is written back as it came.
QByteArray WriteRtf(const QTextDocument& doc);

} // namespace pulvex
