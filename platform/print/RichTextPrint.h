#pragma once
// Printing of rich-text documents: a printer, the system's print dialog for it, and
// the print of a document on a printer already set up. Qt's printing library is a
// module of the program's own, loaded with the first print: every start would pay
// for it otherwise.
#include <QString>

#include <memory>

class QPrinter;
class QTextDocument;
class QWidget;

namespace pulvex {

struct TPrinterDeleter {
    void operator()(QPrinter* printer) const;
};
using TPrinter = std::unique_ptr<QPrinter, TPrinterDeleter>;

// A printer in the screen's or a high resolution; null when the printing module
// did not load, after an error box that says why.
TPrinter NewPrinter(bool highResolution, QWidget* owner);

// The system's print dialog for `printer`; false when cancelled.
bool AskPrinterWithDialog(QPrinter& printer, QWidget* owner);

// One copy, not collated, under the given job title. A document without text
// or pictures prints nothing. False when nothing was printed or the printer
// could not start.
bool PrintRichText(QPrinter& printer, const QTextDocument& document, const QString& jobTitle);

} // namespace pulvex
