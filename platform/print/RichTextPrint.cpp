#include "platform/print/RichTextPrint.h"

#include <QAbstractTextDocumentLayout>
#include <QPrinter>
#include <QTextDocument>
#include <QTextFormat>

#include <memory>

namespace pulvex {

namespace {

// Qt keeps the handlers of custom objects (charts) per document layout: the copy
// gets those of the original, or its charts would print as empty boxes.
void CopyObjectHandlers(const QTextDocument& from, QTextDocument& to)
{
    QAbstractTextDocumentLayout* source = from.documentLayout();
    for (const QTextFormat& format : from.allFormats()) {
        const int type = format.objectType();
        if (type < QTextFormat::UserObject)
            continue;
        if (auto* handler = dynamic_cast<QObject*>(source->handlerForObject(type)))
            to.documentLayout()->registerHandler(type, handler);
    }
}

} // namespace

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
    CopyObjectHandlers(document, *copy);
    copy->print(&printer);
    return printer.printerState() != QPrinter::Error;
}

} // namespace pulvex
