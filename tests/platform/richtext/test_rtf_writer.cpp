#include "platform/richtext/RtfImages.h"
#include "platform/richtext/RtfReader.h"
#include "platform/richtext/RtfWriter.h"

#include "RichTextTestUtil.h"
#include "common/Requirements.h"
#include "common/Unrtf.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextList>
#include <QTextTable>
#include <QUrl>
#include <gtest/gtest.h>

using namespace pulvex;
using namespace pulvex::test;

namespace {

QTextTable* FirstTable(const QTextDocument& doc)
{
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        if (QTextTable* t = QTextCursor(b).currentTable())
            return t;
    return nullptr;
}

void RoundTrip(const QTextDocument& in, QTextDocument* out)
{
    QString error;
    ASSERT_TRUE(ReadRtf(WriteRtf(in), out, &error)) << error.toStdString();
}

} // namespace

TEST(RtfWriter, CharacterFormattingRoundTrip)
{
    QTextDocument doc;
    QTextCursor cur(&doc);
    const auto run = [&](const QString& text, auto&& set) {
        QTextCharFormat fmt;
        fmt.setFontFamilies({"Times New Roman"});
        fmt.setFontPointSize(12);
        set(fmt);
        cur.insertText(text, fmt);
    };
    run("plain ", [](QTextCharFormat&) {});
    run("bold ", [](QTextCharFormat& f) { f.setFontWeight(QFont::Bold); });
    run("italic ", [](QTextCharFormat& f) { f.setFontItalic(true); });
    run("under ", [](QTextCharFormat& f) { f.setFontUnderline(true); });
    run("strike ", [](QTextCharFormat& f) { f.setFontStrikeOut(true); });
    run("blue ", [](QTextCharFormat& f) { f.setForeground(QColor(0x12, 0x34, 0xAB)); });
    run("back ", [](QTextCharFormat& f) { f.setBackground(QColor(0xFF, 0xEE, 0x00)); });
    run("sup ",
        [](QTextCharFormat& f) { f.setVerticalAlignment(QTextCharFormat::AlignSuperScript); });
    run("sub ",
        [](QTextCharFormat& f) { f.setVerticalAlignment(QTextCharFormat::AlignSubScript); });
    run("Arial 15.5", [](QTextCharFormat& f) {
        f.setFontFamilies({"Arial"});
        f.setFontPointSize(15.5);
    });
    run("Кириллица é € 😀 {}\\\t", [](QTextCharFormat&) {});

    QTextDocument back;
    RoundTrip(doc, &back);
    EXPECT_EQ(back.toPlainText(), doc.toPlainText());
    EXPECT_EQ(FragmentFormat(back, "plain ").fontWeight(), QFont::Normal);
    EXPECT_EQ(FragmentFormat(back, "bold ").fontWeight(), QFont::Bold);
    EXPECT_TRUE(FragmentFormat(back, "italic ").fontItalic());
    EXPECT_TRUE(FragmentFormat(back, "under ").fontUnderline());
    EXPECT_TRUE(FragmentFormat(back, "strike ").fontStrikeOut());
    EXPECT_EQ(FragmentFormat(back, "blue ").foreground().color(), QColor(0x12, 0x34, 0xAB));
    EXPECT_EQ(FragmentFormat(back, "back ").background().color(), QColor(0xFF, 0xEE, 0x00));
    EXPECT_EQ(FragmentFormat(back, "sup ").verticalAlignment(), QTextCharFormat::AlignSuperScript);
    EXPECT_EQ(FragmentFormat(back, "sub ").verticalAlignment(), QTextCharFormat::AlignSubScript);
    const QTextCharFormat arial = FragmentFormat(back, "Arial 15.5");
    EXPECT_EQ(arial.fontFamilies().toStringList(), QStringList{"Arial"});
    EXPECT_EQ(arial.fontPointSize(), 15.5);
    EXPECT_EQ(FragmentFormat(back, "plain ").fontFamilies().toStringList(),
              QStringList{"Times New Roman"});
}

TEST(RtfWriter, EncodesCp1251AndUnicodeEscapes)
{
    QTextDocument doc;
    doc.setPlainText("Пульс é 😀");
    const QByteArray rtf = WriteRtf(doc);
    EXPECT_TRUE(rtf.startsWith("{\\rtf1\\ansi\\ansicpg1251"));
    EXPECT_TRUE(rtf.contains("\\'cf\\'f3\\'eb\\'fc\\'f1")) << rtf.constData();
    EXPECT_TRUE(rtf.contains("\\u233\\'3f"));
    EXPECT_TRUE(rtf.contains("\\u-10179\\'3f\\u-8704\\'3f"));
    for (char c : rtf)
        EXPECT_LT(static_cast<uchar>(c), 0x80); // 7-bit output
}

TEST(RtfWriter, ParagraphFormattingAndListsRoundTrip)
{
    QTextDocument doc;
    QTextCursor cur(&doc);
    QTextBlockFormat para;
    para.setAlignment(Qt::AlignJustify);
    para.setLeftMargin(40);
    para.setRightMargin(20);
    para.setTextIndent(-10);
    para.setTopMargin(6);
    para.setBottomMargin(12);
    para.setLineHeight(150, QTextBlockFormat::ProportionalHeight);
    para.setTabPositions({QTextOption::Tab(100, QTextOption::LeftTab),
                          QTextOption::Tab(300, QTextOption::RightTab)});
    cur.setBlockFormat(para);
    cur.insertText("justified\ttabs");
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    centred.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    cur.insertBlock(centred);
    cur.insertText("centred on a new page");
    cur.insertBlock(QTextBlockFormat());
    QTextListFormat bullets;
    bullets.setStyle(QTextListFormat::ListDisc);
    cur.createList(bullets);
    cur.insertText("one");
    cur.insertBlock();
    cur.insertText("two");
    cur.insertBlock(QTextBlockFormat());
    cur.insertText("");
    cur.insertBlock(QTextBlockFormat());
    QTextListFormat numbers;
    numbers.setStyle(QTextListFormat::ListDecimal);
    cur.createList(numbers);
    cur.insertText("first");

    QTextDocument back;
    RoundTrip(doc, &back);
    EXPECT_EQ(Blocks(back), Blocks(doc));
    const QTextBlockFormat j = BlockWithText(back, "justified\ttabs").blockFormat();
    EXPECT_EQ(j.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignJustify);
    EXPECT_NEAR(j.leftMargin(), 40, 0.1);
    EXPECT_NEAR(j.rightMargin(), 20, 0.1);
    EXPECT_NEAR(j.textIndent(), -10, 0.1);
    EXPECT_NEAR(j.topMargin(), 6, 0.1);
    EXPECT_NEAR(j.bottomMargin(), 12, 0.1);
    EXPECT_EQ(j.lineHeightType(), QTextBlockFormat::ProportionalHeight);
    EXPECT_NEAR(j.lineHeight(), 150, 0.1);
    ASSERT_EQ(j.tabPositions().size(), 2);
    EXPECT_NEAR(j.tabPositions()[1].position, 300, 0.1);
    EXPECT_EQ(j.tabPositions()[1].type, QTextOption::RightTab);
    const QTextBlockFormat c = BlockWithText(back, "centred on a new page").blockFormat();
    EXPECT_EQ(c.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_TRUE(c.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore);

    QTextList* list = BlockWithText(back, "one").textList();
    ASSERT_TRUE(list);
    EXPECT_EQ(list, BlockWithText(back, "two").textList());
    EXPECT_EQ(list->format().style(), QTextListFormat::ListDisc);
    QTextList* numbered = BlockWithText(back, "first").textList();
    ASSERT_TRUE(numbered);
    EXPECT_NE(numbered, list);
    EXPECT_EQ(numbered->format().style(), QTextListFormat::ListDecimal);
}

TEST(RtfWriter, TableRoundTrip)
{
    QTextDocument doc;
    QTextCursor cur(&doc);
    cur.insertText("Before");
    QTextTableFormat tf;
    tf.setBorder(1);
    tf.setColumnWidthConstraints({QTextLength(QTextLength::FixedLength, 100),
                                  QTextLength(QTextLength::FixedLength, 200),
                                  QTextLength(QTextLength::FixedLength, 50)});
    QTextTable* table = cur.insertTable(3, 3, tf);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            table->cellAt(r, c).firstCursorPosition().insertText(QString("r%1c%2").arg(r).arg(c));
    table->cellAt(0, 0).lastCursorPosition().insertBlock();
    table->cellAt(0, 0).lastCursorPosition().insertText("second line");
    table->mergeCells(1, 1, 2, 1); // r1c1 spans two rows
    table->mergeCells(2, 0, 1, 1);
    QTextTableCellFormat red;
    red.setBackground(QColor(200, 0, 0));
    table->cellAt(0, 2).setFormat(red);
    cur.movePosition(QTextCursor::End);
    cur.insertText("After");

    QTextDocument back;
    RoundTrip(doc, &back);
    QTextTable* t = FirstTable(back);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->rows(), 3);
    EXPECT_EQ(t->columns(), 3);
    EXPECT_EQ(t->cellAt(1, 1).rowSpan(), 2);
    EXPECT_EQ(t->cellAt(0, 2).format().background().color(), QColor(200, 0, 0));
    EXPECT_GT(t->cellAt(2, 2).format().toTableCellFormat().topBorder(), 0);
    const QList<QTextLength> widths = t->format().columnWidthConstraints();
    ASSERT_EQ(widths.size(), 3);
    EXPECT_NEAR(widths[0].rawValue(), 100, 0.1);
    EXPECT_NEAR(widths[1].rawValue(), 200, 0.1);
    EXPECT_NEAR(widths[2].rawValue(), 50, 0.1);
    EXPECT_EQ(Blocks(back), Blocks(doc));
}

TEST(RtfWriter, PicturesRoundTrip)
{
    QTextDocument doc;
    const QImage image = TestImage(30, 20);
    doc.addResource(QTextDocument::ImageResource, QUrl("chart"), image);
    QTextCursor cur(&doc);
    cur.insertText("a");
    QTextImageFormat fmt;
    fmt.setName("chart");
    fmt.setWidth(60);
    fmt.setHeight(40);
    cur.insertImage(fmt);
    cur.insertText("b");

    QTextDocument back;
    RoundTrip(doc, &back);
    const QList<QTextImageFormat> images = Images(back);
    ASSERT_EQ(images.size(), 1);
    EXPECT_NEAR(images[0].width(), 60, 0.1);
    EXPECT_NEAR(images[0].height(), 40, 0.1);
    const QByteArray png = rtf::EncodedPicture(back, images[0]);
    EXPECT_TRUE(png.startsWith("\x89PNG"));
    EXPECT_EQ(QImage::fromData(png).convertToFormat(QImage::Format_RGB32), image);
    EXPECT_EQ(back.toPlainText(), doc.toPlainText());

    // Pictures read from RTF are written back byte for byte: PNG, JPEG and metafiles.
    const QByteArray rtf = WriteRtf(back);
    EXPECT_TRUE(rtf.contains(png.toHex().left(64)));
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    QTextDocument mixed;
    ASSERT_TRUE(ReadRtf("{\\rtf1 {\\pict\\jpegblip " + jpeg.toHex() +
                            "}{\\pict\\emfblip\\picw100\\pich50 cafe0102}}",
                        &mixed));
    const QByteArray again = WriteRtf(mixed);
    EXPECT_TRUE(again.contains("\\jpegblip"));
    EXPECT_TRUE(again.contains("\\emfblip\\picw100\\pich50"));
    QTextDocument third;
    ASSERT_TRUE(ReadRtf(again, &third));
    const QList<QTextImageFormat> kept = Images(third);
    ASSERT_EQ(kept.size(), 2);
    EXPECT_EQ(rtf::EncodedPicture(third, kept[0]), jpeg);
    EXPECT_EQ(WriteRtf(third), again);
}

// Reading and writing again changes nothing: no blank lines or formats creep in.
TEST(RtfWriter, RewriteIsStable)
{
    for (const char* name :
         {"lo_formatting.rtf", "lo_table.rtf", "lo_picture.rtf", "wordpad_cp1251.rtf"}) {
        QTextDocument first;
        ASSERT_TRUE(ReadRtf(Fixture(name), &first)) << name;
        const QByteArray once = WriteRtf(first);
        QTextDocument second;
        ASSERT_TRUE(ReadRtf(once, &second)) << name;
        EXPECT_EQ(Blocks(second), Blocks(first)) << name;
        EXPECT_EQ(WriteRtf(second), once) << name;
    }
}

// unrtf, an independent reader, sees the text, the Cyrillic letters and the table.
TEST(RtfWriter, UnrtfReadsTheOutput)
{
    PULVEX_REQUIRE_UNRTF();
    QTextDocument doc;
    ASSERT_TRUE(ReadRtf(Fixture("lo_table.rtf"), &doc));
    QTextCursor cur(&doc);
    cur.movePosition(QTextCursor::End);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    cur.insertText("Заключение: ЧСС é 72", bold);

    QTemporaryDir dir;
    const QString path = dir.filePath("out.rtf");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(WriteRtf(doc));
    file.close();
    const test::UnrtfRun unrtf = test::RunUnrtf(path, "--html");
    ASSERT_TRUE(unrtf.finished);
    const QString decoded = test::WithNumericEntitiesDecoded(unrtf.output);
    EXPECT_TRUE(decoded.contains("Before the table.")) << decoded.toStdString();
    EXPECT_TRUE(decoded.contains("Показатель"));
    EXPECT_TRUE(decoded.contains("RMSSD"));
    EXPECT_TRUE(decoded.contains("After the table."));
    EXPECT_TRUE(decoded.contains("<b>Заключение: ЧСС &eacute; 72</b>")) << decoded.toStdString();
    EXPECT_TRUE(decoded.contains("<table")) << decoded.toStdString();
}

// A numbered list of 600 items and a table merged down a column, along a row
// and both ways, read, saved and read again: every number and every merge as written.
TEST(RtfWriter, LongNumberedListsAndMergedTablesAreSavedAsWritten)
{
    QByteArray rtf = "{\\rtf1\\ansi ";
    for (int i = 1; i <= 600; ++i)
        rtf += "{\\listtext " + QByteArray::number(i) + ".\\tab}\\pard\\ls1 item " +
               QByteArray::number(i) + "\\par\n";
    rtf +=
        "\\pard\\par"
        "\\trowd\\clvmgf\\cellx1000\\cellx2000\\cellx3000\\pard\\intbl A\\cell B\\cell C\\cell\\row"
        "\\trowd\\clvmrg\\cellx1000\\cellx2000\\cellx3000\\pard\\intbl\\cell D\\cell E\\cell\\row"
        "\\trowd\\cellx1000\\clmgf\\cellx2000\\clmrg\\cellx3000\\pard\\intbl F\\cell G\\cell\\cell"
        "\\row"
        "\\trowd\\cellx1000\\clvmgf\\clmgf\\cellx2000\\clvmgf\\clmrg\\cellx3000"
        "\\pard\\intbl H\\cell J\\cell\\cell\\row"
        "\\trowd\\cellx1000\\clvmrg\\clmgf\\cellx2000\\clvmrg\\clmrg\\cellx3000"
        "\\pard\\intbl K\\cell\\cell\\cell\\row\\pard after\\par}";
    const auto expectAsWritten = [](const QTextDocument& doc) {
        for (int i = 1; i <= 600; ++i) {
            const QTextBlock item = BlockWithText(doc, QString("item %1").arg(i));
            ASSERT_TRUE(item.textList()) << i;
            ASSERT_EQ(item.textList()->itemText(item), QString("%1.").arg(i));
        }
        QTextTable* t = FirstTable(doc);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->rows(), 5);
        EXPECT_EQ(t->columns(), 3);
        EXPECT_EQ(t->cellAt(0, 0).rowSpan(), 2);
        EXPECT_EQ(t->cellAt(2, 1).columnSpan(), 2);
        EXPECT_EQ(t->cellAt(2, 1).firstCursorPosition().block().text(), "G");
        const QTextTableCell square = t->cellAt(4, 2);
        EXPECT_EQ(square.row(), 3);
        EXPECT_EQ(square.column(), 1);
        EXPECT_EQ(square.rowSpan(), 2);
        EXPECT_EQ(square.columnSpan(), 2);
        EXPECT_EQ(square.firstCursorPosition().block().text(), "J");
    };
    QTextDocument read;
    QString error;
    ASSERT_TRUE(ReadRtf(rtf, &read, &error)) << error.toStdString();
    ASSERT_NO_FATAL_FAILURE(expectAsWritten(read));
    QTextDocument back;
    RoundTrip(read, &back);
    ASSERT_NO_FATAL_FAILURE(expectAsWritten(back));
}
