#pragma once
// What the printing module (PrintingModule.cpp) offers the program: everything that
// needs Qt's printing library, which a start of the program would otherwise load.
class QPrinter;
class QString;
class QTextDocument;
class QWidget;

namespace pulvex {

// Bumped whenever TPrintingModule or its entry changes.
inline constexpr unsigned kPrintingModuleInterface = 1;

struct TPrintingModule {
    QPrinter* (*NewPrinter)(bool highResolution);
    void (*DeletePrinter)(QPrinter* printer);
    bool (*AskPrinter)(QPrinter* printer, QWidget* owner);
    bool (*PrintRichText)(QPrinter* printer, const QTextDocument* document,
                          const QString* jobTitle);
};

} // namespace pulvex
