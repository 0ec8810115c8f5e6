#pragma once
// Reads RTF as Word, WordPad and LibreOffice write it into a QTextDocument.
#include <QByteArray>
#include <QString>

class QTextDocument;

namespace pulvex {

// Replaces doc's content with the RTF document in rtf. Returns false, with a
// reason in *error, when the bytes are not RTF or the document is damaged
// (unbalanced groups, truncated, nested too deeply); doc then holds what was
// read up to the fault. A document whose layout would pass the height,
// paragraph or picture budget (far above any real document) is refused
// before any of it is built: false with the reason, doc empty. Never throws
// on bad input. Time grows with the document's size, whatever its shape.
// Pictures: PNG and JPEG are kept as their original bytes (the document's image
// resource); a Windows or enhanced metafile is shown as a grey box of its size
// and written back unchanged by WriteRtf.
bool ReadRtf(const QByteArray& rtf, QTextDocument* doc, QString* error = nullptr);

// True when bytes begin like an RTF document ("{\rtf", blanks allowed before).
bool LooksLikeRtf(const QByteArray& bytes);

} // namespace pulvex
