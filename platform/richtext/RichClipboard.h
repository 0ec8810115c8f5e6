#pragma once
// A rich text on the clipboard in every form a word processor or a mail
// program may ask for: HTML, plain text and RTF.
#include <QMimeData>

class QTextDocument;

namespace pulvex {

// The whole document as clipboard data.
QMimeData* RichTextMimeData(const QTextDocument& doc);
void CopyRichTextToClipboard(const QTextDocument& doc);

} // namespace pulvex
