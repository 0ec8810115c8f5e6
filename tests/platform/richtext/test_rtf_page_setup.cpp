/*
 * Checks how the page size, margins and orientation in RTF reach PageSetup and back. A file with
 * no page words gets the default page of 11906 by 16838 with 1134 margins, and each page word
 * present replaces only its own field. Landscape swaps paper given in portrait order, and
 * out-of-range values are clamped. The setup survives WriteRtf, clone and a filled template, and
 * is reset when another document is read in.
 */
#include "platform/richtext/PageSetup.h"
#include "platform/richtext/RichTextFile.h"
#include "platform/richtext/RtfPlaceholders.h"
#include "platform/richtext/RtfReader.h"
#include "platform/richtext/RtfWriter.h"

#include "RichTextTestUtil.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextTable>
#include <gtest/gtest.h>

using namespace pulvex;
using namespace pulvex::test;

namespace {

// Arguments are in PageSetup's field order: width, height, then the left, right, top and bottom
// margins.
PageSetup Page(int w, int h, int l, int r, int t, int b, bool landscape = false)
{
    return PageSetup{w, h, l, r, t, b, landscape};
}

const PageSetup kA4; // A4, 2 cm margins

} // namespace

namespace pulvex {
// Google Test finds PrintTo in PageSetup's own namespace, so failed comparisons print the fields
// instead of raw bytes.
void PrintTo(const PageSetup& p, std::ostream* os)
{
    *os << p.paperWidth << "x" << p.paperHeight << " margins " << p.marginLeft << ","
        << p.marginRight << "," << p.marginTop << "," << p.marginBottom
        << (p.landscape ? " landscape" : "");
}
} // namespace pulvex

TEST(RtfPageSetup, ReadsThePageKeywords)
{
    struct Case {
        const char* rtf;
        PageSetup page;
    };
    // In the damaged case, \paperw0 becomes 720, \paperh99999999 becomes 63360, \margl-5 becomes 0
    // and \margr40000 becomes 31680. The top and bottom margins, not given, keep 1134.
    const Case cases[] = {
        // a file that says nothing about its page gets ours
        {"{\\rtf1 text}", kA4},
        {"{\\rtf1\\paperw12240\\paperh15840\\margl1800\\margr1800\\margt1440\\margb1440 text}",
         Page(12240, 15840, 1800, 1800, 1440, 1440)},
        // as Word writes a landscape page
        {"{\\rtf1\\paperw16838\\paperh11906\\margl567\\margr567\\margt850\\margb850\\landscape x}",
         Page(16838, 11906, 567, 567, 850, 850, true)},
        // landscape with the paper given in portrait order
        {"{\\rtf1\\paperw11906\\paperh16838\\landscape x}",
         Page(16838, 11906, 1134, 1134, 1134, 1134, true)},
        // only what the file gives replaces the default
        {"{\\rtf1\\margl2000 x}", Page(11906, 16838, 2000, 1134, 1134, 1134)},
        // damaged values are brought into range
        {"{\\rtf1\\paperw0\\paperh99999999\\margl-5\\margr40000 x}",
         Page(720, 63360, 0, 31680, 1134, 1134)},
    };
    for (const Case& c : cases) {
        QTextDocument doc;
        ASSERT_TRUE(ReadRtf(c.rtf, &doc)) << c.rtf;
        EXPECT_EQ(GetPageSetup(doc), c.page) << c.rtf;
    }
}

TEST(RtfPageSetup, NewDocumentIsWrittenAsA4WithTwoCentimetreMargins)
{
    QTextDocument doc;
    QTextCursor(&doc).insertText("x");
    const QByteArray rtf = WriteRtf(doc);
    EXPECT_TRUE(
        rtf.contains("\\paperw11906\\paperh16838\\margl1134\\margr1134\\margt1134\\margb1134"))
        << rtf.constData();
    EXPECT_FALSE(rtf.contains("\\landscape"));
}

TEST(RtfPageSetup, RoundTripAndReadingAnotherDocumentResetsIt)
{
    const PageSetup letterLandscape = Page(15840, 12240, 720, 1080, 1440, 360, true);
    QTextDocument doc;
    QTextCursor(&doc).insertText("x");
    SetPageSetup(&doc, letterLandscape);
    const QByteArray rtf = WriteRtf(doc);
    EXPECT_TRUE(rtf.contains("\\landscape"));

    QTextDocument back;
    ASSERT_TRUE(ReadRtf(rtf, &back));
    EXPECT_EQ(GetPageSetup(back), letterLandscape);
    // A clone of the document must keep the page setup too.
    std::unique_ptr<QTextDocument> copy(back.clone());
    EXPECT_EQ(GetPageSetup(*copy), letterLandscape);

    // Reading a file with no page words into a document that had a setup gives the default again,
    // not the old page.
    ASSERT_TRUE(ReadRtf("{\\rtf1 other}", &back));
    EXPECT_EQ(GetPageSetup(back), kA4);
}

// A template's page survives loading, filling and saving, and a table
// without fixed widths is spread over that page's text width.
TEST(RtfPageSetup, FilledTemplateKeepsItsPage)
{
    QTemporaryDir dir;
    const QString templatePath = dir.filePath("template.rtf");
    {
        QFile f(templatePath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("{\\rtf1\\ansi\\ansicpg1251\\paperw8391\\paperh11906\\margl851\\margr567"
                "\\margt567\\margb567 \\pard \\'d4\\'c8\\'ce: $NAME$\\par}");
    }
    QTextDocument doc;
    ASSERT_TRUE(LoadRtfFile(templatePath, &doc));
    // The return value is the number of placeholders replaced; the template holds one.
    ASSERT_EQ(FillPlaceholders(&doc, {{"$NAME$", "Иванова", {}}}), 1);
    QTextCursor cur(&doc);
    cur.movePosition(QTextCursor::End);
    // A table with no set column widths, which the writer has to size from the page's text width.
    cur.insertTable(1, 2);

    const QString outPath = dir.filePath(kConclusionFileName);
    ASSERT_TRUE(SaveRtfFile(outPath, doc));
    QTextDocument back;
    ASSERT_TRUE(LoadRtfFile(outPath, &back));
    EXPECT_EQ(GetPageSetup(back), Page(8391, 11906, 851, 567, 567, 567));
    EXPECT_TRUE(back.toPlainText().startsWith("ФИО: Иванова"));

    QFile saved(outPath);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray rtf = saved.readAll();
    EXPECT_TRUE(rtf.contains("\\cellx3486")) << rtf.constData(); // (8391 - 851 - 567) / 2
    // The second boundary is twice the first, so the two columns are equal.
    EXPECT_TRUE(rtf.contains("\\cellx6972")) << rtf.constData();
}
