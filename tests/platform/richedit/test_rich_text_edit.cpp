// Lists that start at a number of their own, shown by the program's editor and
// printed with that number where Qt would draw its own marker.
#include "common/Requirements.h"
#include "platform/print/RichTextPrint.h"
#include "platform/richedit/RichTextEdit.h"
#include "platform/richtext/RtfListMarkers.h"
#include "platform/richtext/RtfReader.h"
#include "platform/richtext/RtfWriter.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>

#include <gtest/gtest.h>

#include <functional>

using namespace pulvex;

namespace {

// A list of the given style and start, in a one-cell table or not.
QByteArray ListRtf(int nfc, int start, const QStringList& items, bool inTable)
{
    // Builds an RTF document with one list definition of style nfc counting from start. It holds a
    // "Before" paragraph, the items as paragraphs of that list (inside a one-cell table row when
    // inTable is set), and an "After" paragraph.
    QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}"
                     "{\\*\\listtable{\\list{\\listlevel\\levelnfc" +
                     QByteArray::number(nfc) + "\\levelstartat" + QByteArray::number(start) +
                     "{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}\\fi-360\\li720}\\listid1}}"
                     "{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}}"
                     "\\pard\\plain\\f0\\fs24 Before\\par";
    // Opens a one-row table with a single cell whose right edge is at 4000 twips.
    if (inTable)
        rtf += "\\trowd\\cellx4000";
    for (const QString& item : items)
        rtf += "\\pard\\plain\\fi-360\\li720\\ls1" + QByteArray(inTable ? "\\intbl" : "") +
               "\\f0\\fs24 " + item.toLatin1() + (inTable && item == items.last() ? "" : "\\par");
    if (inTable)
        rtf += "\\cell\\row";
    return rtf + "\\pard\\plain\\f0\\fs24 After\\par}";
}

// Returns the first block whose text matches exactly, or an invalid block when none does.
QTextBlock Block(const QTextDocument& doc, const QString& text)
{
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        if (b.text() == text)
            return b;
    return {};
}

// Produces the item texts i0 to i(n-1).
QStringList Items(int n)
{
    QStringList items;
    for (int i = 0; i < n; ++i)
        items << QStringLiteral("i%1").arg(i);
    return items;
}

// The editor's pixels left of the block's text, over the block's height:
// where its marker is drawn.
QImage MarkerArea(QTextEdit& edit, const QString& text)
{
    const QTextBlock block = Block(*edit.document(), text);
    EXPECT_TRUE(block.isValid()) << text.toStdString();
    // The layout gives the block's rectangle in document coordinates; subtracting the scroll bar
    // value moves it into viewport coordinates, so a scrolled block is cut at the right place.
    const QRectF bounds = edit.document()->documentLayout()->blockBoundingRect(block).translated(
        0, -edit.verticalScrollBar()->value());
    // The first line's text starts this far from the viewport's left edge; everything to its left,
    // over the block's height, is the marker region.
    const qreal textStart = bounds.left() + block.layout()->lineAt(0).naturalTextRect().left();
    const QImage shown = edit.viewport()->grab().toImage();
    return shown.copy(QRectF(0, bounds.top(), textStart, bounds.height()).toAlignedRect());
}

void Select(QTextEdit& edit, const QString& from, int fromOffset, const QString& to, int toOffset)
{
    QTextCursor c(edit.document());
    // The anchor goes to the from block plus fromOffset and the cursor to the to block plus
    // toOffset, so the selection may span blocks.
    c.setPosition(Block(*edit.document(), from).position() + fromOffset);
    c.setPosition(Block(*edit.document(), to).position() + toOffset, QTextCursor::KeepAnchor);
    edit.setTextCursor(c);
}

// True when every pixel equals the top-left one; an image with no pixels also counts as blank.
bool Blank(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != image.pixel(0, 0))
                return false;
    return true;
}

QString RunTool(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    // Waits up to 60 s and returns standard output whatever the exit code.
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// One comparison. shown and reference load into separate editors, then runs on each editor, and
// the marker pictures of items are compared between the two.
struct MarkerCase {
    const char* name;
    QByteArray shown;     // a list that starts elsewhere than at 1
    QByteArray reference; // Qt's own list with the same items at those numbers
    QStringList items;    // compared, in both
    // Does nothing by default, for cases that only load the RTF.
    std::function<void(QTextEdit&)> then = [](QTextEdit&) {};
};

const std::vector<MarkerCase>& MarkerCases()
{
    // Built once, on the first call. In each reference the compared items sit at the numbers the
    // shown list gives them: with a start of 5, four items a–d come first, so x is item 5 in both
    // lists.
    static const std::vector<MarkerCase> cases = {
        {"decimal from 5",
         ListRtf(0, 5, {"x", "y", "z"}, false),
         ListRtf(0, 1, {"a", "b", "c", "d", "x", "y", "z"}, false),
         {"x", "y", "z"}},
        {"upper roman from 3 in a table cell",
         ListRtf(1, 3, {"x", "y"}, true),
         ListRtf(1, 1, {"a", "b", "x", "y"}, true),
         {"x", "y"}},
        {"selected from an item's start into the next",
         ListRtf(4, 2, {"x", "y", "z"}, false),
         ListRtf(4, 1, {"a", "x", "y", "z"}, false),
         {"x", "y", "z"},
         [](QTextEdit& e) { Select(e, "x", 0, "y", 1); }},
        {"selected up to an item's start",
         ListRtf(4, 2, {"x", "y", "z"}, false),
         ListRtf(4, 1, {"a", "x", "y", "z"}, false),
         {"x", "y", "z"},
         [](QTextEdit& e) { Select(e, "x", 1, "z", 0); }},
        {"an item typed after the last",
         ListRtf(0, 5, {"x", "y"}, false),
         ListRtf(0, 1, {"a", "b", "c", "d", "x", "y", "w"}, false),
         {"x", "y", "w"},
         [](QTextEdit& e) {
             // The reference already holds w, so only the shown editor gets Return at the end of y
             // and then the typed w. That new item must carry the next number, 7, after x at 5 and
             // y at 6.
             if (Block(*e.document(), "w").isValid())
                 return; // the reference
             QTextCursor c(Block(*e.document(), "y"));
             c.movePosition(QTextCursor::EndOfBlock);
             e.setTextCursor(c);
             QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
             QCoreApplication::sendEvent(&e, &enter);
             e.insertPlainText("w");
         }},
        {"scrolled to the end",
         ListRtf(0, 5, Items(40), false),
         ListRtf(0, 1, QStringList{"a", "b", "c", "d"} + Items(40), false),
         {"i38", "i39"},
         [](QTextEdit& e) {
             // Scrolls to the bottom so that i38 and i39 are in view and MarkerArea's scroll
             // correction comes into play; the check confirms there was room to scroll.
             e.verticalScrollBar()->setValue(e.verticalScrollBar()->maximum());
             EXPECT_GT(e.verticalScrollBar()->value(), 0);
         }},
        {"made a bullet list in the editor",
         ListRtf(0, 5, {"x", "y"}, false),
         ListRtf(0, 1, {"x", "y"}, false),
         {"x", "y"},
         [](QTextEdit& e) {
             // Both editors switch their list to a disc bullet, so the start number no longer
             // shows in the marker and both must draw the same bullet.
             QTextList* list = Block(*e.document(), "x").textList();
             QTextListFormat fmt = list->format();
             fmt.setStyle(QTextListFormat::ListDisc);
             list->setFormat(fmt);
         }},
    };
    return cases;
}

} // namespace

// Each marker the editor shows for a list starting elsewhere is, pixel for
// pixel, the one Qt draws for the same number of a list it counts itself.
TEST(RichTextEdit, ShowsListsFromTheNumberTheyStartAt)
{
    for (const MarkerCase& c : MarkerCases()) {
        SCOPED_TRACE(c.name);
        RichTextEdit shown;
        RichTextEdit reference;
        // Pairs each editor with its RTF so both go through the same setup.
        for (auto& [edit, rtf] : {std::pair<RichTextEdit&, const QByteArray&>{shown, c.shown},
                                  {reference, c.reference}}) {
            edit.resize(500, 400);
            // A fresh document, owned by the editor, replaces the default one before then runs.
            QTextDocument* doc = new QTextDocument(&edit);
            ASSERT_TRUE(ReadRtf(rtf, doc));
            edit.setDocument(doc);
            c.then(edit);
        }
        for (const QString& item : c.items) {
            SCOPED_TRACE(item.toStdString());
            // The shown item must be a block whose marker the program draws in place of Qt's.
            EXPECT_TRUE(rtf::ListMarkerLeftToProgram(Block(*shown.document(), item)));
            const QImage mine = MarkerArea(shown, item);
            const QImage qt = MarkerArea(reference, item);
            ASSERT_FALSE(mine.isNull());
            // The marker must be pixel-equal with Qt's marker for the same number.
            EXPECT_EQ(mine, qt);
            // A non-blank marker ensures the equality above does not come from two empty regions.
            EXPECT_FALSE(Blank(mine)) << "no marker";
        }
    }
}

// Printed, the list shows its numbers, its text where Qt's own list puts it;
// the document itself is left as it was.
TEST(RichTextEdit, PrintsListsFromTheNumberTheyStartAt)
{
    PULVEX_REQUIRE(!QStandardPaths::findExecutable("pdftotext").isEmpty(),
                   "pdftotext is not installed (scripts/setup.sh installs it)");
    QTemporaryDir dir;
    // Each word's left edge in the PDF, in points.
    const auto print = [&](const QByteArray& rtf, const QString& name) {
        // Each print reads the RTF into its own document, prints it into dir, and returns the
        // laid-out text with each word's left edge.
        QTextDocument doc;
        EXPECT_TRUE(ReadRtf(rtf, &doc));
        // The document's RTF must be the same before and after printing, so printing leaves the
        // document unchanged.
        const QByteArray before = WriteRtf(doc);
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath(name + ".pdf"));
        EXPECT_TRUE(PrintRichText(printer, doc, name));
        EXPECT_EQ(WriteRtf(doc), before);
        const QString text = RunTool("pdftotext", {"-layout", dir.filePath(name + ".pdf"), "-"});
        // -bbox writes each word with its coordinates, and the regex below takes xMin and the
        // word; a repeated word keeps its last position.
        const QString html = RunTool("pdftotext", {"-bbox", dir.filePath(name + ".pdf"), "-"});
        QMap<QString, double> left;
        const QRegularExpression word(R"re(<word xMin="([\d.]+)"[^>]*>([^<]*)</word>)re");
        for (auto m = word.globalMatch(html); m.hasNext();) {
            const auto match = m.next();
            left.insert(match.captured(2), match.captured(1).toDouble());
        }
        return std::pair{text, left};
    };
    const auto [text, left] = print(ListRtf(0, 5, {"x", "y", "z"}, false), "from5");
    // The numbers 5 to 7 must appear in order, each before x, y and z in turn.
    EXPECT_TRUE(text.contains(QRegularExpression(R"(5\. +x\s+6\. +y\s+7\. +z)")))
        << text.toStdString();
    const auto [qtText, qtLeft] =
        print(ListRtf(0, 1, {"a", "b", "c", "d", "x", "y", "z"}, false), "from1");
    // Each number and item must sit within 1 point of where Qt's own list, counting a–d first,
    // prints the same word.
    for (const char* w : {"5.", "6.", "7.", "x", "y", "z"}) {
        SCOPED_TRACE(w);
        ASSERT_TRUE(left.contains(w) && qtLeft.contains(w));
        EXPECT_NEAR(left[w], qtLeft[w], 1.0);
    }
}
