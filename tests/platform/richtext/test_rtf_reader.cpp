#include "platform/richtext/RtfImages.h"
#include "platform/richtext/RtfReader.h"

#include "RichTextTestUtil.h"

#include <QBuffer>
#include <QImage>
#include <QTextList>
#include <QTextTable>
#include <QUrl>
#include <gtest/gtest.h>

using namespace pulvex;
using namespace pulvex::test;

namespace {

// Walks the paragraphs in document order and returns the table that holds the first paragraph
// inside one. Returns null when the document has no table.
QTextTable* FirstTable(const QTextDocument& doc)
{
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        if (QTextTable* t = QTextCursor(b).currentTable())
            return t;
    return nullptr;
}

} // namespace

TEST(RtfReader, LibreOfficeCharacterAndParagraphFormatting)
{
    QTextDocument doc;
    QString error;
    // On failure the reader's error text is printed with the assertion.
    ASSERT_TRUE(ReadRtf(Fixture("lo_formatting.rtf"), &doc, &error)) << error.toStdString();

    EXPECT_EQ(FragmentFormat(doc, "bold").fontWeight(), QFont::Bold);
    EXPECT_TRUE(FragmentFormat(doc, "italic").fontItalic());
    EXPECT_TRUE(FragmentFormat(doc, "underline").fontUnderline());
    EXPECT_TRUE(FragmentFormat(doc, "strike").fontStrikeOut());
    EXPECT_EQ(FragmentFormat(doc, "red").foreground().color(), QColor(255, 0, 0));
    EXPECT_EQ(FragmentFormat(doc, "marked").background().color(), QColor(255, 255, 0));
    // The unformatted run is expected to take the defaults: normal weight, 12 pt, Times New Roman
    // only.
    EXPECT_EQ(FragmentFormat(doc, "Plain ").fontWeight(), QFont::Normal);
    EXPECT_EQ(FragmentFormat(doc, "Plain ").fontPointSize(), 12);
    EXPECT_EQ(FragmentFormat(doc, "Plain ").fontFamilies().toStringList(),
              QStringList{"Times New Roman"});
    const QTextCharFormat arial = FragmentFormat(doc, "Arial 18");
    EXPECT_EQ(arial.fontFamilies().toStringList(), QStringList{"Arial"});
    EXPECT_EQ(arial.fontPointSize(), 18);

    // "x2 H2O": LibreOffice writes \up and \dn rather than \super and \sub.
    const QTextBlock first = doc.begin();
    EXPECT_EQ(first.text(), "Plain bold italic underline strike red marked x2 H2O Arial 18");
    QList<QTextCharFormat::VerticalAlignment> scripts;
    for (auto it = first.begin(); !it.atEnd(); ++it)
        if (it.fragment().text() == "2")
            scripts << it.fragment().charFormat().verticalAlignment();
    EXPECT_EQ(scripts, (QList<QTextCharFormat::VerticalAlignment>{
                           QTextCharFormat::AlignSuperScript, QTextCharFormat::AlignSubScript}));

    const QTextBlock centred = BlockWithText(doc, "Заключение по сеансу");
    ASSERT_TRUE(centred.isValid());
    // Alignment is masked to its horizontal bits, so that any vertical flags do not affect the
    // comparison.
    EXPECT_EQ(centred.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_EQ(BlockWithText(doc, "Right").blockFormat().alignment() & Qt::AlignHorizontal_Mask,
              Qt::AlignRight);
    const QTextBlockFormat justified =
        BlockWithText(doc, "Justified and indented, Пульс 72 уд/мин.").blockFormat();
    EXPECT_EQ(justified.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignJustify);
    // Twips divided by 15: 1134 gives 75.6 px of left margin, 567 gives 37.8 of first-line indent,
    // and 283 gives about 18.87 below the paragraph.
    EXPECT_NEAR(justified.leftMargin(), 1134 / 15.0, 0.01);
    EXPECT_NEAR(justified.textIndent(), 567 / 15.0, 0.01);
    EXPECT_NEAR(justified.bottomMargin(), 283 / 15.0, 0.01);

    const QTextBlock item1 = BlockWithText(doc, "first bullet");
    const QTextBlock item2 = BlockWithText(doc, "второй пункт");
    ASSERT_TRUE(item1.textList());
    // Both bullets must share one QTextList of disc style holding exactly these 2 items.
    EXPECT_EQ(item1.textList(), item2.textList());
    EXPECT_EQ(item1.textList()->format().style(), QTextListFormat::ListDisc);
    EXPECT_EQ(item1.textList()->count(), 2);

    const QTextBlock broken = BlockWithText(doc, "After the page break.");
    // Only the paragraph after the break may carry PageBreak_AlwaysBefore; the centred one before
    // it must not.
    EXPECT_TRUE(broken.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore);
    EXPECT_FALSE(centred.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore);
    EXPECT_EQ(Blocks(doc).size(), 7); // the closing \par adds no empty paragraph
}

TEST(RtfReader, LibreOfficeTable)
{
    QTextDocument doc;
    ASSERT_TRUE(ReadRtf(Fixture("lo_table.rtf"), &doc));
    QTextTable* table = FirstTable(doc);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->rows(), 3);
    EXPECT_EQ(table->columns(), 2);
    // Selects from the cell's first to its last cursor position, so a cell's whole text is
    // returned.
    const auto cellText = [&](int r, int c) {
        QTextCursor cur = table->cellAt(r, c).firstCursorPosition();
        cur.setPosition(table->cellAt(r, c).lastCursorPosition().position(),
                        QTextCursor::KeepAnchor);
        return cur.selectedText();
    };
    EXPECT_EQ(cellText(0, 0), "Показатель");
    EXPECT_EQ(cellText(0, 1), "Значение");
    EXPECT_EQ(cellText(1, 0), "SDNN");
    EXPECT_EQ(cellText(2, 1), "31.0");
    EXPECT_EQ(FragmentFormat(doc, "Значение").fontWeight(), QFont::Bold);

    // The body cell must have a solid left border of some positive width. The fixed column widths
    // come out in source order.
    const QTextTableCellFormat cf = table->cellAt(1, 0).format().toTableCellFormat();
    EXPECT_GT(cf.leftBorder(), 0);
    EXPECT_EQ(cf.leftBorderStyle(), QTextFrameFormat::BorderStyle_Solid);
    const QList<QTextLength> widths = table->format().columnWidthConstraints();
    ASSERT_EQ(widths.size(), 2);
    EXPECT_EQ(widths[0].type(), QTextLength::FixedLength);
    EXPECT_GT(widths[1].rawValue(), widths[0].rawValue()); // 150 and 300 in the source

    // The paragraphs around the table stay outside it, with nothing added between.
    const QStringList blocks = Blocks(doc);
    EXPECT_EQ(blocks.first(), "Before the table.");
    EXPECT_EQ(blocks.last(), "After the table.");
    // Three rows of two cells give 6 cell paragraphs, and the 2 paragraphs around the table make
    // 8.
    EXPECT_EQ(blocks.size(), 2 + 6);
}

TEST(RtfReader, LibreOfficePictureKeepsPngAndSkipsMetafileFallback)
{
    QTextDocument doc;
    ASSERT_TRUE(ReadRtf(Fixture("lo_picture.rtf"), &doc));
    const QList<QTextImageFormat> images = Images(doc);
    ASSERT_EQ(images.size(), 1); // the \nonshppict copy is not a second picture
    EXPECT_DOUBLE_EQ(images[0].width(), 80);
    EXPECT_DOUBLE_EQ(images[0].height(), 60);
    // EncodedPicture must give back the exact PNG bytes of the fixture rather than a re-encoding.
    EXPECT_EQ(rtf::EncodedPicture(doc, images[0]), Fixture("chart.png"));
    // Shown at twice its size, it is kept decoded at its own, never more.
    const QVariant res = doc.resource(QTextDocument::ImageResource, QUrl(images[0].name()));
    EXPECT_EQ(res.value<QImage>().size(), QSize(40, 30));
    // The picture stands in the text as one object replacement character between the words.
    EXPECT_EQ(doc.toPlainText(), QString("Chart: ") + QChar::ObjectReplacementCharacter + " end.");
}

TEST(RtfReader, WordPadCp1251)
{
    QTextDocument doc;
    ASSERT_TRUE(ReadRtf(Fixture("wordpad_cp1251.rtf"), &doc));
    EXPECT_EQ(Blocks(doc), (QStringList{"Заключение", "Имя: $NAME$, возраст: $AGE$", "Пульс",
                                        "Давление", "Euro € and № sign"}));
    const QTextCharFormat title = FragmentFormat(doc, "Заключение");
    EXPECT_EQ(title.fontWeight(), QFont::Bold);
    EXPECT_EQ(title.fontPointSize(), 14);
    const QTextCharFormat age = FragmentFormat(doc, "возраст");
    EXPECT_TRUE(age.fontItalic());
    EXPECT_EQ(age.foreground().color(), QColor(0, 77, 187));
    const QTextBlock pulse = BlockWithText(doc, "Пульс");
    ASSERT_TRUE(pulse.textList());
    EXPECT_EQ(pulse.textList(), BlockWithText(doc, "Давление").textList());
    EXPECT_FALSE(BlockWithText(doc, "Euro € and № sign").textList());
    // The list's two paragraphs share one list; the paragraph after them is outside any list.
    EXPECT_NEAR(pulse.blockFormat().lineHeight(), 115, 0.01);
}

// Text decoding cases in the forms Word and other writers produce.
TEST(RtfReader, TextDecoding)
{
    struct Case {
        const char* rtf;
        QString text;
    };
    const Case cases[] = {
        {"{\\rtf1\\ansi\\ansicpg1251 \\'cf\\'f0\\'e8\\'e2\\'e5\\'f2}", "Привет"},
        {"{\\rtf1\\ansi {\\'e9t\\'e9 \\'80}}", "été €"}, // no \ansicpg: 1252
        // the font's charset decides over the document's code page
        {"{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0\\fcharset0 Arial;}{\\f1\\fcharset204 Arial;}}"
         "\\f0\\'e9\\f1\\'e9}",
         "éй"},
        // the default font's charset applies to text before any \f
        {"{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fcharset204 Arial;}}\\'c4\\'e0}", "Да"},
        {"{\\rtf1\\uc1 \\u1055?\\u1088?}", "Пр"},
        {"{\\rtf1\\uc2 \\u1055??\\u1088\\'3f\\'3f}", "Пр"},
        {"{\\rtf1\\uc0 \\u1055\\u1088}", "Пр"},
        {"{\\rtf1 {\\uc2 \\u1055??}\\u1088?}", "Пр"}, // \uc is scoped to its group
        {"{\\rtf1 \\u-10179?\\u-8704?}", QString::fromUtf8("\xF0\x9F\x98\x80")},
        {"{\\rtf1 a\\~b\\-c\\_d\\emdash\\endash\\bullet\\tab e}",
         QString("a") + QChar(0xA0) + "b" + QChar(0xAD) + "c" + QChar(0x2011) + "d" +
             QChar(0x2014) + QChar(0x2013) + QChar(0x2022) + "\te"},
        {"{\\rtf1 a\\line b}", QString("a") + QChar::LineSeparator + "b"},
        {"{\\rtf1 \\{braces\\} and \\\\}", "{braces} and \\"},
        {"{\\rtf1 visible{\\v hidden}\\v gone\\v0 !}", "visible!"},
        {"{\\rtf1 {\\field{\\*\\fldinst HYPERLINK \"x\"}{\\fldrslt link}}}", "link"},
        {"{\\rtf1 {\\*\\unknowndest junk}{\\info{\\title T}}{\\stylesheet{\\s0 Normal;}}ok}", "ok"},
        {"{\\rtf1 {\\*\\bkmkstart b}x{\\*\\bkmkend b}{\\unknownword y}}", "xy"},
        {"{\\rtf1 {\\*\\objdata \\bin4 }{}\\}z}", "z"}, // \bin bytes are not tokens
        {"{\\rtf1 line1\r\nline2}", "line1line2"},
        {"{\\rtf1 a\\par b\\par\\par c\\par}", "a\nb\n\nc"},
        {"{\\rtf1 {\\pntext\\'b7\\tab}{\\*\\pn\\pnlvlblt{\\pntxtb\\'b7}}item\\par}", "item"},
    };
    for (const Case& c : cases) {
        QTextDocument doc;
        QString error;
        EXPECT_TRUE(ReadRtf(QByteArray(c.rtf), &doc, &error))
            << c.rtf << " " << error.toStdString();
        // Paragraph texts are joined raw rather than through toPlainText, which would turn
        // no-break spaces into plain spaces.
        EXPECT_EQ(Blocks(doc).join('\n'), c.text) << c.rtf; // raw: keeps no-break spaces
    }
}

// Word 2007 and later write the row's properties again after its cells and
// mark vertically merged cells.
TEST(RtfReader, WordTableWithMergedCells)
{
    // The first row's \cell marks end its cells. Its properties are then repeated in a group that
    // ends with \row. In the second row, \clvmrg merges the first cell into the one above, and
    // that empty cell adds no paragraph. "B1\par B2" is two paragraphs in one cell.
    const QByteArray rtf =
        "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\froman\\fcharset204 Times New Roman;}}"
        "\\pard\\plain Top\\par"
        "\\trowd\\trgaph108\\trleft-108\\clvmgf\\clbrdrt\\brdrs\\brdrw10\\cellx2000"
        "\\clbrdrt\\brdrdb\\brdrw10\\cellx5000\\pard\\plain\\intbl A\\cell B1\\par B2\\cell"
        "\\pard\\plain\\intbl{\\trowd\\trgaph108\\trleft-108\\clvmgf\\clbrdrt\\brdrs\\brdrw10"
        "\\cellx2000\\clbrdrt\\brdrdb\\brdrw10\\cellx5000\\row}"
        "\\trowd\\trgaph108\\trleft-108\\clvmrg\\cellx2000\\cellx5000"
        "\\pard\\plain\\intbl\\cell C\\cell\\row"
        "\\pard\\plain Bottom\\par}";
    QTextDocument doc;
    ASSERT_TRUE(ReadRtf(rtf, &doc));
    QTextTable* table = FirstTable(doc);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->rows(), 2);
    EXPECT_EQ(table->columns(), 2);
    // The top-left cell spans both rows because of the merge mark below it.
    EXPECT_EQ(table->cellAt(0, 0).rowSpan(), 2);
    EXPECT_EQ(Blocks(doc), (QStringList{"Top", "A", "B1", "B2", "C", "Bottom"}));
    const QTextTableCellFormat b = table->cellAt(0, 1).format().toTableCellFormat();
    EXPECT_EQ(b.topBorderStyle(), QTextFrameFormat::BorderStyle_Double);
    // The first column runs from \trleft-108 to \cellx2000, that is 2108 twips, and 2108 / 15 is
    // about 140.53 px.
    EXPECT_NEAR(table->format().columnWidthConstraints().value(0).rawValue(), 2108 / 15.0, 0.01);
}

TEST(RtfReader, JpegAndMetafilePictures)
{
    QImage image(12, 8, QImage::Format_RGB32);
    image.fill(Qt::green);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(image.save(&buffer, "JPEG"));
    // Three pictures are expected: a real JPEG in hex with \picw and \pich, a metafile with goal
    // sizes, and a damaged PNG.
    const QByteArray rtf = "{\\rtf1 {\\pict\\jpegblip\\picw12\\pich8 " + jpeg.toHex() +
                           "}{\\pict\\wmetafile8\\picw2540\\pich1270\\picwgoal1440\\pichgoal720 "
                           "0102030405}{\\pict\\pngblip 0badc0de}}";
    QTextDocument doc;
    ASSERT_TRUE(ReadRtf(rtf, &doc));
    const QList<QTextImageFormat> images = Images(doc);
    ASSERT_EQ(images.size(), 3);
    // The JPEG keeps its 12-pixel width, and its encoded bytes come back unchanged.
    EXPECT_EQ(images[0].width(), 12);
    EXPECT_EQ(rtf::EncodedPicture(doc, images[0]), jpeg);
    const QImage decoded =
        doc.resource(QTextDocument::ImageResource, QUrl(images[0].name())).value<QImage>();
    EXPECT_EQ(decoded.size(), QSize(12, 8));
    // The metafile is a box of its goal size (1 inch by half an inch) ...
    EXPECT_EQ(images[1].width(), 96);
    EXPECT_EQ(images[1].height(), 48);
    EXPECT_TRUE(doc.resource(QTextDocument::ImageResource, QUrl(images[1].name())).isValid());
    // ... and a damaged PNG too, so the text around it keeps its place.
    EXPECT_TRUE(doc.resource(QTextDocument::ImageResource, QUrl(images[2].name())).isValid());
}

// Some generators and hand-edited templates leave \intbl out; the paragraphs
// between \trowd and \row are still the row's cells, also after a \pard.
TEST(RtfReader, RowWithoutInTableMark)
{
    // One row with \intbl left out entirely, and the same row with a \pard before its first cell.
    // Both must give the same two-cell table, with "After" outside it.
    const char* cases[] = {
        "{\\rtf1 Before\\par\\trowd\\cellx3000\\cellx5000 RRNN\\cell $RRNN$\\cell\\row After\\par}",
        "{\\rtf1 Before\\par\\trowd\\cellx3000\\cellx5000\\pard RRNN\\cell $RRNN$\\cell\\row"
        "\\pard After\\par}",
    };
    for (const char* rtf : cases) {
        QTextDocument doc;
        ASSERT_TRUE(ReadRtf(rtf, &doc)) << rtf;
        QTextTable* table = FirstTable(doc);
        ASSERT_NE(table, nullptr) << rtf;
        EXPECT_EQ(table->rows(), 1) << rtf;
        EXPECT_EQ(table->columns(), 2) << rtf;
        EXPECT_EQ(Blocks(doc), (QStringList{"Before", "RRNN", "$RRNN$", "After"})) << rtf;
        EXPECT_EQ(QTextCursor(BlockWithText(doc, "$RRNN$")).currentTable(), table) << rtf;
        EXPECT_EQ(QTextCursor(BlockWithText(doc, "After")).currentTable(), nullptr) << rtf;
        const QList<QTextLength> widths = table->format().columnWidthConstraints();
        ASSERT_EQ(widths.size(), 2) << rtf;
        // \cellx gives right edges: 3000 / 15 = 200 px for the first column, and (5000 - 3000) /
        // 15, about 133.33, for the second.
        EXPECT_NEAR(widths[0].rawValue(), 3000 / 15.0, 0.01) << rtf;
        EXPECT_NEAR(widths[1].rawValue(), 2000 / 15.0, 0.01) << rtf;
    }
}
