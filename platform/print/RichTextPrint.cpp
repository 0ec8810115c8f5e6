#include "platform/print/RichTextPrint.h"

#include <QPrinter>
#include <QTextDocument>

#include <memory>

namespace pulvex {

bool PrintRichText(QPrinter& printer, const QTextDocument& document, const QString& jobTitle)
{
    // An empty document has no page worth a sheet of paper.
    if (document.isEmpty())
        return false;
    printer.setDocName(jobTitle);
    printer.setCopyCount(1);
    printer.setCollateCopies(false);
    if (!printer.isValid())
        return false;
    // QTextDocument::print lays out a copy for the printer's page size, so the
    // editor's own layout is never disturbed.
    std::unique_ptr<QTextDocument> copy(document.clone());
    copy->print(&printer);
    return printer.printerState() != QPrinter::Error;
}

} // namespace pulvex
