/*
 * Front end to the printing module: every call loads it through Printing, once per process, and
 * forwards to its function table. NewPrinter is the only call that tells the user why a missing
 * module fails; the dialog and print calls just return false. PrintRichText hands the document to
 * the module as it is, unless some list marker is still drawn by the program. In that case it
 * first prints the markers into a copy that keeps the document's object handlers.
 */
#include "platform/print/RichTextPrint.h"

#include "platform/core/CoreTexts.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/ProgramModule.h"
#include "platform/core/SafeFormat.h"
#include "platform/print/PrintingModule.h"
#include "platform/richtext/RtfListMarkers.h"

#include <QAbstractTextDocumentLayout>
#include <QPrinter>
#include <QTextBlock>
#include <QTextDocument>
#include <QWidget>

#include <memory>
#include <string>

namespace pulvex {

namespace {

const TPrintingModule* Printing(std::string* reason = nullptr)
{
    using Entry = const TPrintingModule* (*)();
    // A function-local static, so the module is looked up by this name and interface number only
    // once. Later calls reuse the result.
    static TProgramModuleEntry<Entry> entry(PULVEX_PRINTING_NAME, "PulvexPrinting",
                                            kPrintingModuleInterface);
    const Entry found = entry.Get(reason);
    // The module's exported function returns its table of functions, or there is nothing when the
    // entry was not found.
    return found ? found() : nullptr;
}

} // namespace

// The module is not checked here: a non-null printer could only have come from a loaded module.
void TPrinterDeleter::operator()(QPrinter* printer) const
{
    // A printer exists only where the module loaded.
    if (printer)
        Printing()->DeletePrinter(printer);
}

TPrinter NewPrinter(bool highResolution, QWidget* owner)
{
    std::string reason;
    const TPrintingModule* module = Printing(&reason);
    if (!module) {
        ShowMessage(MsgKind::Error, QString(),
                    SafeFormat(core::GetLangText(QStringLiteral("print.nomodule"),
                                                 QStringLiteral("Не удалось загрузить модуль "
                                                                "печати, переустановите "
                                                                "программу. Причина: %s")),
                               QString::fromLocal8Bit(reason.c_str())),
                    mbOK, owner);
        return nullptr;
    }
    // The printer belongs to the module and is released through TPrinterDeleter with the module's
    // own DeletePrinter.
    return TPrinter(module->NewPrinter(highResolution));
}

bool AskPrinterWithDialog(QPrinter& printer, QWidget* owner)
{
    const TPrintingModule* module = Printing();
    return module && module->AskPrinter(&printer, owner);
}

bool PrintRichText(QPrinter& printer, const QTextDocument& document, const QString& jobTitle)
{
    const TPrintingModule* module = Printing();
    if (!module)
        return false;
    // The scan stops at the first block whose marker is drawn by the program rather than Qt.
    bool markersLeft = false;
    for (QTextBlock b = document.begin(); b.isValid() && !markersLeft; b = b.next())
        markersLeft = rtf::ListMarkerLeftToProgram(b);
    if (!markersLeft)
        return module->PrintRichText(&printer, &document, &jobTitle);
    // Qt prints a copy of its own, which the editors' marker drawing never
    // reaches: the markers are written into a copy of ours first.
    std::unique_ptr<QTextDocument> copy(document.clone());
    QAbstractTextDocumentLayout* source = document.documentLayout();
    // The module copies object handlers from the document it is given, so the copy needs its own
    // handlers first. Otherwise its charts would print as empty boxes.
    for (const QTextFormat& format : document.allFormats())
        if (const int type = format.objectType(); type >= QTextFormat::UserObject)
            if (auto* handler = dynamic_cast<QObject*>(source->handlerForObject(type)))
                copy->documentLayout()->registerHandler(type, handler);
    // Marker numbers are written into the copy, so the editor's document stays unchanged.
    rtf::WriteListMarkersOut(copy.get(), &printer);
    return module->PrintRichText(&printer, copy.get(), &jobTitle);
}

} // namespace pulvex
