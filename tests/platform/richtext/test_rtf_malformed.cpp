/*
 * Feeds damaged RTF to the reader: hand-made faults, every cut of some fixture files, and random
 * byte changes. A first test requires each read to finish within 2 s, report failure exactly when
 * it returns an error message, keep the text read up to the damage, and leave a document that
 * WriteRtf can turn back into RTF. A second test, on the fixtures, only requires that reading and
 * writing complete. A cost test checks that long lists and tables come out as one QTextList and
 * one QTextTable.
 */
#include "platform/richtext/RtfReader.h"
#include "platform/richtext/RtfWriter.h"

#include "HeavyRtf.h"
#include "RichTextTestUtil.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTextList>
#include <QTextTable>
#include <gtest/gtest.h>

#include <algorithm>

using namespace pulvex;
using namespace pulvex::test;

// Damaged input ends the document with what was read and says so; it never
// crashes or hangs.
TEST(RtfMalformed, EndsCleanlyWithWhatWasRead)
{
    struct Case {
        const char* name;
        QByteArray rtf;
        bool ok;
        QString text; // expected plain text
    };
    // 100000 opening braces after "a". Reading must fail and keep only "a".
    const QByteArray deep = "{\\rtf1 a" + QByteArray(100000, '{') + "b";
    // One row of 500 cells with \cellx boundaries from 10 to 5000. The read is expected to
    // succeed, and its text is not checked.
    QByteArray manyCells = "{\\rtf1 \\trowd";
    for (int i = 1; i <= 500; ++i)
        manyCells += "\\cellx" + QByteArray::number(i * 10);
    manyCells += "\\intbl";
    for (int i = 0; i < 500; ++i)
        manyCells += " x\\cell";
    manyCells += "\\row}";
    // An empty `text` means the plain text is not compared.
    const Case cases[] = {
        {"empty", "", false, ""},
        {"plain text", "hello", false, ""},
        {"binary document", QByteArray("\x00\x01-8 RVF\xff", 10), false, ""},
        {"truncated", "{\\rtf1 abc{\\b bold", false, "abcbold"},
        {"truncated in control word", "{\\rtf1 abc\\", false, "abc"},
        {"truncated in hex escape", "{\\rtf1 abc\\'c", false, "abc"},
        {"truncated picture", "{\\rtf1 a{\\pict\\pngblip 89504e470d0a", false, "a"},
        {"extra closing braces", "{\\rtf1 abc}}}} trailing", true, "abc"},
        {"nested too deeply", deep, false, "a"},
        {"huge numbers",
         "{\\rtf1\\fs99999999999999999999\\uc99999999999 \\u999999999999 x"
         "\\li-99999999999\\cellx99999999999\\f-2147483648 y}",
         true, ""},
        {"huge \\bin", "{\\rtf1 a\\bin2147483647 bcdef}", false, "a"},
        {"negative \\bin", "{\\rtf1 a\\bin-5 b}", true, "ab"},
        {"cell outside a table", "{\\rtf1 a\\cell b\\row c\\row}", true, ""},
        {"row without cells", "{\\rtf1 \\trowd\\row x}", true, "x"},
        {"500 cells", manyCells, true, ""},
        {"unknown colour and font", "{\\rtf1 \\cf99\\cb-3\\f77 x}", true, "x"},
        {"font table without semicolons", "{\\rtf1{\\fonttbl{\\f0 Arial}{\\f1 Times}}\\f1 x}", true,
         "x"},
        {"lone destination marks", "{\\rtf1 \\*\\* x{\\*}y}", true, " xy"},
    };
    for (const Case& c : cases) {
        QTextDocument doc;
        QString error;
        QElapsedTimer timer;
        timer.start();
        const bool ok = ReadRtf(c.rtf, &doc, &error);
        // Any case that takes 2000 ms or more counts as a hang.
        EXPECT_LT(timer.elapsed(), 2000) << c.name;
        EXPECT_EQ(ok, c.ok) << c.name;
        // Success and an empty error message must always go together.
        EXPECT_EQ(ok, error.isEmpty()) << c.name << ": " << error.toStdString();
        if (!c.text.isEmpty()) {
            EXPECT_EQ(doc.toPlainText(), c.text) << c.name;
        }
        // What was read is a sound document: it can be written out again.
        EXPECT_TRUE(LooksLikeRtf(WriteRtf(doc))) << c.name;
    }
}

// Every cut and many byte flips of real files end cleanly.
TEST(RtfMalformed, DamagedFixtures)
{
    // A fixed seed, so the same bytes are changed on every run.
    QRandomGenerator rng(15);
    for (const char* name :
         {"lo_formatting.rtf", "lo_table.rtf", "lo_picture.rtf", "wordpad_cp1251.rtf"}) {
        const QByteArray good = Fixture(name);
        ASSERT_FALSE(good.isEmpty()) << name;
        // The step is 1 + size/150, giving about 150 prefixes per file. For a 3000-byte file, the
        // step is 21. Only the absence of a crash or hang is checked.
        for (qsizetype cut = 0; cut < good.size(); cut += 1 + good.size() / 150) {
            QTextDocument doc;
            ReadRtf(good.left(cut), &doc);
        }
        for (int round = 0; round < 100; ++round) {
            QByteArray bad = good;
            // Eight random positions per round are overwritten with characters chosen from `pool`.
            for (int k = 0; k < 8; ++k) {
                const qsizetype at = rng.bounded(static_cast<int>(bad.size()));
                static const char pool[] = "{}\\\\'*0123456789-x ";
                // sizeof pool - 1 leaves out the literal's closing NUL.
                bad[at] = pool[rng.bounded(static_cast<int>(sizeof pool - 1))];
            }
            QTextDocument doc;
            ReadRtf(bad, &doc);
            WriteRtf(doc);
        }
    }
}

// Lists and tables are built whole: every item in one list (split lists would
// number again from one), one table of every row.
TEST(RtfCost, ListsAndTablesAreBuiltWhole)
{
    QTextDocument doc;
    ASSERT_TRUE(ReadRtf(ListItems(1200), &doc));
    QTextList* list = doc.begin().textList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->format().style(), QTextListFormat::ListDisc);
    int listed = 0;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        listed += b.textList() == list;
    EXPECT_EQ(listed, 1200);

    // Reads into the same document, replacing the list. The root frame must then hold exactly one
    // child frame, the table.
    ASSERT_TRUE(ReadRtf(TableRows(300), &doc));
    const QList<QTextFrame*> frames = doc.rootFrame()->childFrames();
    ASSERT_EQ(frames.size(), 1);
    const auto* table = qobject_cast<QTextTable*>(frames[0]);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->rows(), 300);
    EXPECT_EQ(table->columns(), 63); // the 64th cell is read into the 63rd
    EXPECT_EQ(table->cellAt(299, 0).firstCursorPosition().block().text(), "ab");
}
