#pragma once
// Prints a rich-text document on a printer that is already set up (by a print
// dialog or by code), without asking anything.
#include <QString>

class QPrinter;
class QTextDocument;

namespace pulvex {

// One copy, not collated, under the given job title. A document without text
// or pictures prints nothing. False when nothing was printed or the printer
// could not start.
bool PrintRichText(QPrinter& printer, const QTextDocument& document, const QString& jobTitle);

} // namespace pulvex
