// The printing module (see RichTextPrint.cpp): Qt's printing library comes with the
// first print, not with every start.
#include "platform/print/PrintingModule.h"
#include "platform/richtext/RtfImages.h"

#include "platform/core/ProgramModule.h"

#include <QAbstractTextDocumentLayout>
#include <QPrintDialog>
#include <QPrinter>
#include <QTextDocument>
#include <QTextFormat>
#include <QUrl>

#include <memory>

namespace pulvex {

namespace {

QPrinter* NewPrinter(bool highResolution)
{
    return new QPrinter(highResolution ? QPrinter::HighResolution : QPrinter::ScreenResolution);
}

void DeletePrinter(QPrinter* printer)
{
    delete printer;
}

bool AskPrinter(QPrinter* printer, QWidget* owner)
{
    QPrintDialog dialog(printer, owner);
    return dialog.exec() == QDialog::Accepted;
}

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

// A picture read from a file is shown from an image decoded once at its size on
// screen, which paper would blur: the copy prints it from the bytes it came with.
void PrintPicturesAsRead(QTextDocument& copy)
{
    for (const QTextFormat& format : copy.allFormats())
        if (format.isImageFormat() && format.hasProperty(rtf::kPictureData))
            copy.addResource(QTextDocument::ImageResource, QUrl(format.toImageFormat().name()),
                             format.property(rtf::kPictureData));
}

bool PrintRichText(QPrinter* printer, const QTextDocument* document, const QString* jobTitle)
{
    // An empty document has no page worth a sheet of paper.
    if (document->isEmpty())
        return false;
    printer->setDocName(*jobTitle);
    printer->setCopyCount(1);
    printer->setCollateCopies(false);
    if (!printer->isValid())
        return false;
    // QTextDocument::print lays out a copy for the printer's page size, so the
    // editor's own layout is never disturbed.
    std::unique_ptr<QTextDocument> copy(document->clone());
    CopyObjectHandlers(*document, *copy);
    PrintPicturesAsRead(*copy);
    copy->print(printer);
    return printer->printerState() != QPrinter::Error;
}

const TPrintingModule Module{NewPrinter, DeletePrinter, AskPrinter, PrintRichText};

} // namespace

} // namespace pulvex

PULVEX_MODULE_INTERFACE(PulvexPrinting, pulvex::kPrintingModuleInterface);

extern "C" __attribute__((visibility("default"))) const pulvex::TPrintingModule* PulvexPrinting()
{
    return &pulvex::Module;
}
