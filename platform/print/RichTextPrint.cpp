#include "platform/print/RichTextPrint.h"

#include "platform/core/CoreTexts.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/SafeFormat.h"
#include "platform/print/PrintingModule.h"

#include <QWidget>

#include <atomic>
#include <string>

namespace pulvex {

TProgramModuleFiles PrintingModuleFiles{PULVEX_PRINTING_NAME, PULVEX_PRINTING_BUILT};

namespace {

// Only a module that loaded is kept: one put back beside the program is found by
// the next print without a restart.
const TPrintingModule* Printing(std::string* reason = nullptr)
{
    static std::atomic<const TPrintingModule*> loaded{nullptr};
    if (const TPrintingModule* module = loaded.load())
        return module;
    using Entry = const TPrintingModule* (*)();
    const auto entry = reinterpret_cast<Entry>(LoadProgramModuleEntry(
        PrintingModuleFiles.Name, PrintingModuleFiles.Built, "PulvexPrinting", reason));
    if (!entry)
        return nullptr;
    loaded = entry();
    return loaded.load();
}

} // namespace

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
    return module && module->PrintRichText(&printer, &document, &jobTitle);
}

} // namespace pulvex
