#pragma once
// Paper size and margins of a rich-text document, in twips. They ride on the
// document's root frame, so they travel with the document (and its clones)
// from loading a template through filling it to saving it.
#include <QtGlobal>

class QTextDocument;

namespace pulvex {

struct PageSetup {
    // A4 with 2 cm margins: what a new document gets.
    int paperWidth = 11906;
    int paperHeight = 16838;
    int marginLeft = 1134;
    int marginRight = 1134;
    int marginTop = 1134;
    int marginBottom = 1134;
    bool landscape = false;

    // The width between the margins; never less than an inch, so that a
    // damaged file with margins wider than its paper still lays out tables.
    int TextWidth() const { return qMax(1440, paperWidth - marginLeft - marginRight); }
    bool operator==(const PageSetup&) const = default;
};

// The document's page; A4 with 2 cm margins when none was ever set.
PageSetup GetPageSetup(const QTextDocument& doc);
void SetPageSetup(QTextDocument* doc, const PageSetup& page);

} // namespace pulvex
