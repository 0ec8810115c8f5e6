/*
 * Keeps a document's page setup as seven custom properties of its root frame format. SetPageSetup
 * always writes all seven, so GetPageSetup takes the paper width's presence to mean the rest are
 * present too. When it is absent, the struct's defaults (A4) are returned.
 */
#include "platform/richtext/PageSetup.h"

#include <QTextDocument>
#include <QTextFrame>

namespace pulvex {
namespace {

enum PageProperty {
    // Consecutive ids follow from here; reordering the list changes which stored value each field
    // reads.
    kPaperWidth = QTextFormat::UserProperty + 0x5300,
    kPaperHeight,
    kMarginLeft,
    kMarginRight,
    kMarginTop,
    kMarginBottom,
    kLandscape,
};

} // namespace

PageSetup GetPageSetup(const QTextDocument& doc)
{
    const QTextFrameFormat f = doc.rootFrame()->frameFormat();
    PageSetup page;
    // A document never given a page setup gets the defaults.
    if (!f.hasProperty(kPaperWidth))
        return page;
    page.paperWidth = f.intProperty(kPaperWidth);
    page.paperHeight = f.intProperty(kPaperHeight);
    page.marginLeft = f.intProperty(kMarginLeft);
    page.marginRight = f.intProperty(kMarginRight);
    page.marginTop = f.intProperty(kMarginTop);
    page.marginBottom = f.intProperty(kMarginBottom);
    page.landscape = f.boolProperty(kLandscape);
    return page;
}

void SetPageSetup(QTextDocument* doc, const PageSetup& page)
{
    // frameFormat returns a copy, so changes count only once setFrameFormat stores it back.
    QTextFrameFormat f = doc->rootFrame()->frameFormat();
    f.setProperty(kPaperWidth, page.paperWidth);
    f.setProperty(kPaperHeight, page.paperHeight);
    f.setProperty(kMarginLeft, page.marginLeft);
    f.setProperty(kMarginRight, page.marginRight);
    f.setProperty(kMarginTop, page.marginTop);
    f.setProperty(kMarginBottom, page.marginBottom);
    f.setProperty(kLandscape, page.landscape);
    doc->rootFrame()->setFrameFormat(f);
}

} // namespace pulvex
