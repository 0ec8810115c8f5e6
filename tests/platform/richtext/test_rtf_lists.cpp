// Lists as word processors write them, nested, continued after a remark and
// starting at a number of their own: shown as written, and after an edit and
// a save numbered the same by the program, LibreOffice and unrtf.
#include "platform/richtext/RichTextFile.h"
#include "platform/richtext/RtfDocumentBuilder.h"
#include "platform/richtext/RtfListMarkers.h"
#include "platform/richtext/RtfReader.h"
#include "platform/richtext/RtfWriter.h"

#include "RichTextTestUtil.h"
#include "common/Requirements.h"
#include "common/Unrtf.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextList>
#include <QTextTable>
#include <QUrl>
#include <gtest/gtest.h>

#include <functional>

using namespace pulvex;
using namespace pulvex::test;

namespace {

// The list table as Word writes it: a numbered list with lettered second
// level, and one that starts at 5.
const QByteArray kHead =
    "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset204 Arial;}}\r\n"
    "{\\*\\listtable{\\list\\listtemplateid-1\\listhybrid"
    "{\\listlevel\\levelnfc0\\levelnfcn0\\leveljc0\\leveljcn0\\levelfollow0\\levelstartat1"
    "\\levelspace0\\levelindent0{\\leveltext\\leveltemplateid68747279\\'02\\'00.;}"
    "{\\levelnumbers\\'01;}\\rtlch\\fcs1 \\af0 \\ltrch\\fcs0 \\fi-360\\li720\\lin720 }"
    "{\\listlevel\\levelnfc4\\levelnfcn4\\leveljc0\\leveljcn0\\levelfollow0\\levelstartat1"
    "\\levelspace0\\levelindent0{\\leveltext\\leveltemplateid68747289\\'02\\'01.;}"
    "{\\levelnumbers\\'01;}\\rtlch\\fcs1 \\af0 \\ltrch\\fcs0 \\fi-360\\li1440\\lin1440 }"
    "{\\listname ;}\\listid1017271234}\r\n"
    "{\\list\\listtemplateid-2\\listhybrid"
    "{\\listlevel\\levelnfc0\\levelnfcn0\\leveljc0\\leveljcn0\\levelfollow0\\levelstartat5"
    "{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}\\fi-360\\li720\\lin720 }"
    "{\\listname ;}\\listid2022}}\r\n"
    "{\\*\\listoverridetable{\\listoverride\\listid1017271234\\listoverridecount0\\ls1}"
    "{\\listoverride\\listid2022\\listoverridecount0\\ls2}}\r\n";

// Builds one list paragraph as Word writes it: a \listtext group holding the marker and a tab,
// then the paragraph with \ls for the list and \ilvl for the level. The indent follows the level,
// so level 0 gives \li720 and level 1 gives \li1440, matching the list table. For example, Item(1,
// 1, "a.", "alpha") ends in "\li1440\ls1\ilvl1 alpha\par".
QByteArray Item(int ls, int level, const char* marker, const char* text)
{
    const int li = 720 * (level + 1);
    return "{\\listtext\\pard\\plain\\ltrpar \\rtlch\\fcs1 \\af0 \\ltrch\\fcs0 " +
           QByteArray(marker) + "\\tab}\\pard\\plain \\ltrpar\\ql \\fi-360\\li" +
           QByteArray::number(li) + "\\ls" + QByteArray::number(ls) + "\\ilvl" +
           QByteArray::number(level) + " " + text + "\\par\r\n";
}

// A paragraph with no \ls, so the reader leaves it outside every list. Between items of the same
// \ls, it must not break the list's numbering.
QByteArray Plain(const char* text)
{
    return "\\pard\\plain \\ltrpar\\ql " + QByteArray(text) + "\\par\r\n";
}

// What a reader shows, a line per paragraph: two spaces per list level, the
// marker, the text.
struct Line {
    // Shown clamps -1 to 0, so a plain paragraph gets no indent.
    int level; // -1: not a list item
    QString text;
};

QString Shown(const Line& l)
{
    // Two spaces per level. For example, {1, "a. alpha"} gives "  a. alpha", and {-1, "Plan:"}
    // gives "Plan:".
    return QString(std::max(0, l.level) * 2, u' ') + l.text;
}

// The lines the program shows: Qt's markers, and the program's where Qt
// leaves them to it (a list that starts elsewhere than at 1).
QStringList Outline(const QTextDocument& doc)
{
    // One string per block, built the same way as Outline(lines), so the two can be compared with
    // EXPECT_EQ.
    QStringList out;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        QTextList* list = b.textList();
        if (!list) {
            out << b.text();
            continue;
        }
        const QTextListFormat fmt = list->format();
        // The marker comes from the program only where Qt cannot number the item itself. The next
        // check ties that to a list start other than 1, so the "starting at 5" case uses
        // rtf::ListItemText and the others use QTextList::itemText.
        const bool own = rtf::ListMarkerLeftToProgram(b);
        EXPECT_EQ(own, rtf::ListStart(fmt) != 1) << b.text().toStdString();
        const QString marker = own ? rtf::ListItemText(b) : list->itemText(b);
        // Qt's list indent starts at 1 for the first level, so indent 1 maps to level 0 and indent
        // 2 maps to level 1.
        out << Shown({fmt.indent() - 1, marker + ' ' + b.text()});
    }
    return out;
}

// The expected side of the comparison, built from a case's lines.
QStringList Outline(const std::vector<Line>& lines)
{
    QStringList out;
    for (const Line& l : lines)
        out << Shown(l);
    return out;
}

// Each case is made, checked before the edit, edited at one item, saved and read back. The first
// test compares every step with `shown`.
struct ListCase {
    const char* name;
    // Runs ASSERT_* inside a void lambda. A failed read only returns from the lambda, which is why
    // the first test wraps the call in ASSERT_NO_FATAL_FAILURE.
    std::function<void(QTextDocument*)> make; // as read or pasted
    const char* edited;                       // the item a word is typed at the end of
    // Texts carry " ok" on the edited item only. WithoutEdit strips it to get the outline before
    // the edit.
    std::vector<Line> shown;                  // after the edit
};

// A function-local static, so the cases are built once. Every call returns the same vector in the
// same order, which the second test relies on when it indexes Cases()[i] to match file list<i>.
const std::vector<ListCase>& Cases()
{
    static const std::vector<ListCase> cases = {
        {"nested",
         [](QTextDocument* doc) {
             // All items use \ls1. Level-1 items sit inside the level-0 run, and numbering of
             // level 0 must carry on from 2 to 3 after them.
             ASSERT_TRUE(ReadRtf(kHead + Plain("Plan:") + Item(1, 0, "1.", "one") +
                                     Item(1, 0, "2.", "two") + Item(1, 1, "a.", "alpha") +
                                     Item(1, 1, "b.", "beta") + Item(1, 0, "3.", "three") +
                                     Item(1, 0, "4.", "four") + Plain("End.") + "}",
                                 doc));
         },
         "beta",
         {{-1, "Plan:"},
          {0, "1. one"},
          {0, "2. two"},
          {1, "a. alpha"},
          {1, "b. beta ok"},
          {0, "3. three"},
          {0, "4. four"},
          {-1, "End."}}},
        {"pasted nested",
         [](QTextDocument* doc) {
             // What a paste from a word processor's HTML leaves in Qt's model.
             doc->setHtml("<p>Plan:</p><ol><li>one</li><li>two<ol type=\"a\"><li>alpha</li>"
                          "<li>beta</li></ol></li><li>three</li><li>four</li></ol><p>End.</p>");
         },
         "three",
         {{-1, "Plan:"},
          {0, "1. one"},
          {0, "2. two"},
          {1, "a. alpha"},
          {1, "b. beta"},
          {0, "3. three ok"},
          {0, "4. four"},
          {-1, "End."}}},
        {"continued after a remark",
         [](QTextDocument* doc) {
             // The remark has no \ls, yet the items after it share \ls1. They are expected to
             // carry on at 4 rather than restart at 1.
             ASSERT_TRUE(ReadRtf(kHead + Item(1, 0, "1.", "one") + Item(1, 0, "2.", "two") +
                                     Item(1, 0, "3.", "three") + Plain("A remark.") +
                                     Item(1, 0, "4.", "four") + Item(1, 0, "5.", "five") +
                                     Item(1, 0, "6.", "six") + "}",
                                 doc));
         },
         "five",
         {{0, "1. one"},
          {0, "2. two"},
          {0, "3. three"},
          {-1, "A remark."},
          {0, "4. four"},
          {0, "5. five ok"},
          {0, "6. six"}}},
        {"starting at 5",
         [](QTextDocument* doc) {
             // \ls2 points through the override table to the list whose single level has
             // \levelstartat5. That gives 5, 6, 7: the case where Outline expects the program's
             // own markers.
             ASSERT_TRUE(ReadRtf(kHead + Plain("Then:") + Item(2, 0, "5.", "five") +
                                     Item(2, 0, "6.", "six") + Item(2, 0, "7.", "seven") + "}",
                                 doc));
         },
         "six",
         {{-1, "Then:"}, {0, "5. five"}, {0, "6. six ok"}, {0, "7. seven"}}},
    };
    return cases;
}

// Removes " ok" wherever it appears. No case text otherwise contains it, so only the edited item
// changes.
std::vector<Line> WithoutEdit(const ListCase& c)
{
    // A copy, so the case's own `shown` stays as it is after the edit.
    std::vector<Line> lines = c.shown;
    for (Line& l : lines)
        l.text.remove(QStringLiteral(" ok"));
    return lines;
}

void TypeWord(QTextDocument* doc, const QString& item)
{
    // Finds the paragraph whose text is `item`. The assertion stops the test with that name if the
    // resulting cursor is null.
    QTextCursor cur(BlockWithText(*doc, item));
    ASSERT_FALSE(cur.isNull()) << item.toStdString();
    // The word goes at the end of the block, so "beta" becomes "beta ok", as the expected lines
    // read.
    cur.movePosition(QTextCursor::EndOfBlock);
    cur.insertText(" ok");
}

// The case made, edited and saved into dir.
QString MakeEditAndSave(const ListCase& c, const QTemporaryDir& dir, int index)
{
    // A fresh document each call, so every caller saves an independently made and edited copy.
    QTextDocument doc;
    c.make(&doc);
    TypeWord(&doc, c.edited);
    // The file name carries the index. The second test finds LibreOffice's "list<i>.txt" and
    // "lo/list<i>.rtf" by that same index.
    const QString path = dir.filePath(QStringLiteral("list%1.rtf").arg(index));
    QString error;
    // EXPECT rather than ASSERT, so the path is still returned for the caller to try reading.
    EXPECT_TRUE(SaveRtfFile(path, doc, &error)) << error.toStdString();
    return path;
}

// Texts only, levels dropped. The outside readers are compared on numbers and words, and their
// indentation is checked separately.
QStringList Trimmed(const std::vector<Line>& lines)
{
    QStringList out;
    for (const Line& l : lines)
        out << l.text;
    return out;
}

} // namespace

// Read (or pasted), each list shows its levels and numbers as written; typed
// into, saved and read again, it shows them the same, and saves the same bytes.
TEST(RtfLists, ShownAsWrittenAndAfterAnEditAndASave)
{
    // Each saved file gets its own name in this directory through `index`.
    QTemporaryDir dir;
    int index = 0;
    for (const ListCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        QTextDocument doc;
        // Catches the fatal failure a case's lambda may raise on a failed read, and stops this
        // test there.
        ASSERT_NO_FATAL_FAILURE(c.make(&doc));
        // First, the document as read or pasted must already show the case's lines with the edit
        // removed.
        EXPECT_EQ(Outline(doc), Outline(WithoutEdit(c)));

        // Made again from scratch inside MakeEditAndSave, so this `doc` stays unedited.
        const QString path = MakeEditAndSave(c, dir, index++);
        QTextDocument back;
        QString error;
        // Reads the saved file back into a separate document, so what is checked is what the file
        // holds.
        ASSERT_TRUE(LoadRtfFile(path, &back, &error)) << error.toStdString();
        EXPECT_EQ(Outline(back), Outline(c.shown));
        QFile saved(path);
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        // The read-back document, written again, must equal the bytes of the first save. Any drift
        // in how lists are written shows up here.
        EXPECT_TRUE(WriteRtf(back) == saved.readAll()) << "a second save changes the file";
    }
}

// The same saved files as LibreOffice and unrtf read them: the same numbers,
// and in LibreOffice the same levels; saved again by LibreOffice, they read
// back the same in the program.
TEST(RtfLists, OtherReadersNumberTheSavedListsAsTheProgramDoes)
{
    // The test is required to find soffice on PATH before it does anything.
    PULVEX_REQUIRE(!QStandardPaths::findExecutable("soffice").isEmpty(),
                   "LibreOffice (soffice) is not installed");
    PULVEX_REQUIRE_UNRTF();
    QTemporaryDir dir;
    QStringList files;
    // files.size() is the index of the case being added, so the files are list0.rtf, list1.rtf and
    // so on, in Cases() order.
    for (const ListCase& c : Cases())
        files << MakeEditAndSave(c, dir, int(files.size()));

    // LibreOffice's text, and LibreOffice's own RTF of the files.
    for (const auto& [format, outdir] :
         {std::pair{"txt:Text (encoded):UTF8", dir.path()}, std::pair{"rtf", dir.filePath("lo")}}) {
        QProcess lo;
        // -env:UserInstallation gives soffice a profile inside the temporary directory, as a file
        // URL, instead of the user's own profile.
        lo.start("soffice", QStringList{"-env:UserInstallation=" +
                                            QUrl::fromLocalFile(dir.filePath("profile")).toString(),
                                        "--headless", "--convert-to", format, "--outdir", outdir} +
                                files);
        // Waits up to 180000 ms, that is three minutes, for one conversion run.
        ASSERT_TRUE(lo.waitForFinished(180000));
        ASSERT_EQ(lo.exitCode(), 0) << lo.readAllStandardError().toStdString();
    }

    for (size_t i = 0; i < Cases().size(); ++i) {
        const ListCase& c = Cases()[i];
        SCOPED_TRACE(c.name);

        QFile txt(dir.filePath(QStringLiteral("list%1.txt").arg(i)));
        ASSERT_TRUE(txt.open(QIODevice::ReadOnly));
        QString text = QString::fromUtf8(txt.readAll());
        // Drops the byte order mark, U+FEFF, which would otherwise stick to the first line's text.
        text.remove(QChar(0xFEFF));
        // Accepts both CRLF and LF line ends.
        QStringList lines = text.split(QRegularExpression("\\r?\\n"));
        // Trailing blank lines are dropped, so the line count matches the case's lines.
        while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
            lines.removeLast();
        QStringList trimmed;
        std::vector<qsizetype> indents;
        for (const QString& l : std::as_const(lines)) {
            trimmed << l.trimmed();
            // The whitespace that trimming removes is taken as the line's indent.
            indents.push_back(l.size() - l.trimmed().size());
        }
        // ASSERT, because the index loops below use `indents` at every position of c.shown and
        // need the counts to agree.
        ASSERT_EQ(trimmed, Trimmed(c.shown)) << text.toStdString();
        // Deeper levels stand further in; the same level at the same place.
        for (size_t a = 0; a < c.shown.size(); ++a)
            for (size_t b = 0; b < c.shown.size(); ++b) {
                // Every pair is compared, plain paragraphs (level -1) included. Those must stand
                // left of every list item.
                if (c.shown[a].level < c.shown[b].level) {
                    EXPECT_LT(indents[a], indents[b]) << text.toStdString();
                } else if (c.shown[a].level == c.shown[b].level) {
                    EXPECT_EQ(indents[a], indents[b]) << text.toStdString();
                }
            }

        // LibreOffice's re-saved RTF must read in the program as the same outline, levels
        // included.
        QTextDocument rewritten;
        QString error;
        ASSERT_TRUE(
            LoadRtfFile(dir.filePath(QStringLiteral("lo/list%1.rtf").arg(i)), &rewritten, &error))
            << error.toStdString();
        EXPECT_EQ(Outline(rewritten), Outline(c.shown)) << "as LibreOffice saves it";

        // unrtf reads the program's own saved file, not LibreOffice's copy.
        const UnrtfRun unrtf = RunUnrtf(files[int(i)], QStringLiteral("--html"));
        ASSERT_TRUE(unrtf.finished);
        ASSERT_EQ(unrtf.exitCode, 0);
        QString html = WithNumericEntitiesDecoded(unrtf.output);
        // Keeps only what follows "<body>", which is 6 characters long.
        html = html.mid(html.indexOf("<body>") + 6);
        html.replace("&nbsp;", " ");
        // Removes every tag except <br>. Those stay to split the lines next.
        html.remove(QRegularExpression("<(?!br>)[^>]*>"));
        QStringList shown;
        // simplified() collapses runs of whitespace, so unrtf's indentation is ignored, and empty
        // lines are skipped.
        for (const QString& l : html.split("<br>")) {
            const QString s = l.simplified();
            if (!s.isEmpty())
                shown << s;
        }
        EXPECT_EQ(shown, Trimmed(c.shown)) << unrtf.output.toStdString();
    }
}

// Each kind of level a word processor writes, read as the marker it shows.
TEST(RtfLists, LevelsReadAsTheMarkersTheyShow)
{
    // One list with a single level is built from these words, then three items x, y and z.
    struct Case {
        const char* name;
        QByteArray level; // \listlevel's words
        QByteArray override;
        QByteArray paragraph; // more of each item's paragraph words
        QTextListFormat::Style style;
        const char* markers; // of three items, "" when they are plain paragraphs
    };
    const Case cases[] = {
        {"upper roman", "\\levelnfc1{\\leveltext\\'02\\'00.;}", "", "",
         QTextListFormat::ListUpperRoman, "I. II. III."},
        {"upper letters in brackets", "\\levelnfc3{\\leveltext\\'03(\\'00);}", "", "",
         QTextListFormat::ListUpperAlpha, "(A) (B) (C)"},
        {"lower roman, second level number dropped", "\\levelnfc2{\\leveltext\\'04\\'01.\\'00.;}",
         "", "", QTextListFormat::ListLowerRoman, "i. ii. iii."},
        {"Symbol bullet", "\\levelnfc23{\\leveltext\\'01\\u-3913 ?;}\\f0", "", "",
         QTextListFormat::ListDisc, ""},
        {"circle", "\\levelnfc23{\\leveltext\\'01o;}", "", "", QTextListFormat::ListCircle, ""},
        {"square", "\\levelnfc23{\\leveltext\\'01\\u9642 ?;}", "", "", QTextListFormat::ListSquare,
         ""},
        {"restarted by its override", "\\levelnfc0\\levelstartat1{\\leveltext\\'02\\'00.;}",
         "{\\lfolevel\\listoverridestartat\\levelstartat3}", "", QTextListFormat::ListDecimal,
         "3. 4. 5."},
        {"with the old-style marker Word adds", "\\levelnfc1{\\leveltext\\'02\\'00.;}", "",
         "{\\*\\pn\\pnlvlbody\\pndec\\pnstart1}", QTextListFormat::ListUpperRoman, "I. II. III."},
        {"no marker", "\\levelnfc255{\\leveltext\\'00;}", "", "",
         QTextListFormat::ListStyleUndefined, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // List 7 with a single level is overridden as \ls1. `override` is placed inside that
        // override, next to \listoverridecount1.
        QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}{\\*\\listtable{\\list"
                         "{\\listlevel" +
                         c.level +
                         "}\\listid7}}{\\*\\listoverridetable{\\listoverride\\listid7"
                         "\\listoverridecount1" +
                         c.override + "\\ls1}}";
        // Each item also carries `paragraph`, such as an old-style \pn group that Word writes
        // beside \ls.
        for (const char* item : {"x", "y", "z"})
            rtf += "\\pard\\ls1" + c.paragraph + "\\li720 " + QByteArray(item) + "\\par";
        QTextDocument doc;
        ASSERT_TRUE(ReadRtf(rtf + "}", &doc));
        const QTextBlock x = BlockWithText(doc, "x");
        QTextList* list = x.textList();
        // A \levelnfc255 level has no marker. Its items are expected as plain paragraphs that keep
        // their indent.
        if (c.style == QTextListFormat::ListStyleUndefined) {
            EXPECT_FALSE(list);
            // At 15 twips to a pixel, 720 twips is 48.
            EXPECT_EQ(x.blockFormat().leftMargin(), 48); // 720 twips kept as written
            continue;
        }
        ASSERT_TRUE(list);
        EXPECT_EQ(list->count(), 3);
        EXPECT_EQ(list->format().style(), c.style);
        QStringList markers;
        for (const char* item : {"x", "y", "z"}) {
            const QTextBlock b = BlockWithText(doc, item);
            markers << (rtf::ListMarkerLeftToProgram(b) ? rtf::ListItemText(b) : list->itemText(b));
        }
        // An empty `markers` skips the marker check. This is used for bullets.
        if (*c.markers) {
            EXPECT_EQ(markers.join(' '), c.markers);
        }
        // What Qt shows is saved so that it reads back the same.
        QTextDocument back;
        // The written and re-read list must keep style, prefix, suffix and start. For the override
        // case, that is a start of 3, giving 3. 4. 5.
        ASSERT_TRUE(ReadRtf(WriteRtf(doc), &back));
        QTextList* again = BlockWithText(back, "x").textList();
        ASSERT_TRUE(again);
        EXPECT_EQ(again->count(), 3);
        EXPECT_EQ(again->format().style(), c.style);
        EXPECT_EQ(again->format().numberPrefix(), list->format().numberPrefix());
        EXPECT_EQ(again->format().numberSuffix(), list->format().numberSuffix());
        EXPECT_EQ(rtf::ListStart(again->format()), rtf::ListStart(list->format()));
    }
}

// Old-style lists, as WordPad writes them: each paragraph says its marker.
TEST(RtfLists, OldStyleListsReadAsTheirMarkers)
{
    const struct {
        const char* pn; // the \pn group's words
        const char* markers;
    } cases[] = {
        {"\\pnlvlbody\\pnf0\\pnindent0\\pnstart1\\pndec{\\pntxta.}", "1. 2. 3."},
        {"\\pnlvlbody\\pnf0\\pnindent0\\pnstart1\\pnlcltr{\\pntxta.}", "a. b. c."},
        {"\\pnlvlbody\\pnf0\\pnindent0\\pnstart1\\pnucrm{\\pntxta.}", "I. II. III."},
        {"\\pnlvlbody\\pnf0\\pnindent0\\pnstart5\\pndec{\\pntxta.}", "5. 6. 7."},
        {"\\pnlvlblt\\pnf1\\pnindent0{\\pntxtb\\'b7}", "• • •"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pn);
        // A plain paragraph comes before the list items.
        QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset2 Symbol;}}"
                         "\\pard before\\par";
        for (const char* item : {"x", "y", "z"})
            rtf += "\\pard{\\pntext\\f0 ?.\\tab}{\\*\\pn" + QByteArray(c.pn) + "}\\fi-360\\li720 " +
                   item + "\\par";
        QTextDocument doc;
        ASSERT_TRUE(ReadRtf(rtf + "}", &doc));
        QTextDocument back;
        ASSERT_TRUE(ReadRtf(WriteRtf(doc), &back));
        // Checked both as read and after a write and read, so the writer keeps the numbering the
        // \pn group gave.
        for (const QTextDocument* d : {&doc, &back}) {
            QStringList markers;
            for (const char* item : {"x", "y", "z"}) {
                const QTextBlock b = BlockWithText(*d, item);
                QTextList* list = b.textList();
                ASSERT_TRUE(list) << item;
                EXPECT_EQ(list->count(), 3);
                // A bullet is written as "•" here, whatever Qt would return as its item text.
                if (list->format().style() == QTextListFormat::ListDisc)
                    markers << QStringLiteral("•");
                else if (rtf::ListMarkerLeftToProgram(b))
                    markers << rtf::ListItemText(b);
                else
                    markers << list->itemText(b);
            }
            EXPECT_EQ(markers.join(' '), c.markers);
        }
    }
}

// Lists made in the editor: two after one another keep their own numbers, a
// bullet list under a numbered item stays under it, and lists in table cells
// stay in them.
TEST(RtfLists, ListsMadeInTheEditorAreSavedAsShown)
{
    QTextDocument doc;
    QTextCursor cur(&doc);
    QTextListFormat numbers;
    numbers.setStyle(QTextListFormat::ListDecimal);
    QTextListFormat bullets;
    bullets.setStyle(QTextListFormat::ListCircle);
    // Indent 2 is the second level, as Outline in this file maps indents.
    bullets.setIndent(2);
    QTextList* first = cur.createList(numbers);
    cur.insertText("a1");
    cur.insertBlock();
    cur.insertText("a2");
    cur.insertBlock();
    // Makes a new bullet list for the current block, separate from `first`.
    cur.createList(bullets);
    cur.insertText("under a2");
    cur.insertBlock();
    // The block after "under a2" inherits the bullet list from insertBlock. Adding it to `first`
    // puts "a3" back into the numbered list, where it becomes item 3.
    first->add(cur.block());
    cur.insertText("a3");
    cur.insertBlock();
    // A second, separate numbered list, so b1 and b2 restart at 1 even with the same format.
    cur.createList(numbers);
    cur.insertText("b1");
    cur.insertBlock();
    cur.insertText("b2");
    // Each cell gets a list of its own. c1 and d1 both start at 1.
    QTextTable* table = cur.insertTable(1, 2);
    QTextCursor cell = table->cellAt(0, 0).firstCursorPosition();
    cell.createList(numbers);
    cell.insertText("c1");
    cell = table->cellAt(0, 1).firstCursorPosition();
    cell.createList(numbers);
    cell.insertText("d1");
    cell.insertBlock();
    cell.insertText("d2");

    // The empty last string is the block after the table.
    const QStringList shown = {"1. a1", "2. a2", "  ○ under a2", "3. a3", "1. b1",
                               "2. b2", "1. c1", "1. d1",        "2. d2", ""};
    const auto outline = [](const QTextDocument& d) {
        QStringList out;
        for (QTextBlock b = d.begin(); b.isValid(); b = b.next()) {
            QTextList* l = b.textList();
            if (!l) {
                out << b.text();
                continue;
            }
            // A circle item is shown as "○" here. Numbered items use Qt's item text.
            const QString marker = l->format().style() == QTextListFormat::ListCircle
                                       ? QStringLiteral("○")
                                       : l->itemText(b);
            out << QString((l->format().indent() - 1) * 2, u' ') + marker + ' ' + b.text();
        }
        return out;
    };
    ASSERT_EQ(outline(doc), shown);
    const QByteArray rtf = WriteRtf(doc);
    QTextDocument back;
    ASSERT_TRUE(ReadRtf(rtf, &back));
    EXPECT_EQ(outline(back), shown);
    // Other readers see the bullets as the second level of the numbered list.
    EXPECT_TRUE(QString::fromLatin1(rtf).contains(
        QRegularExpression("\\\\ls1\\\\ilvl1\\\\[^\\n]*under a2")))
        << rtf.toStdString();
}

// A list item that ends the file without its \par is an item of its list,
// as LibreOffice reads it, whatever follows its text before the end.
TEST(RtfLists, LastItemWithoutItsParagraphMarkStaysInTheList)
{
    // Each `last` follows two items of the list starting at 5, so the third item should read "7.
    // seven".
    const struct {
        const char* name;
        QByteArray last; // the last item and the file's end
    } cases[] = {
        {"closed by the file's brace", "{\\listtext 7.\\tab}\\pard\\ls2 seven}"},
        {"in a group of its own", "{{\\listtext 7.\\tab}\\pard\\ls2 seven}}"},
        {"its text in a group", "\\pard\\ls2 {seven}}"},
        {"a \\pard after its text", "{\\listtext 7.\\tab}\\pard\\ls2 seven\\pard}"},
        {"a group and \\pard\\plain after its text",
         "\\pard\\ls2 seven{\\*\\themedata 00}\\pard\\plain}"},
        {"file cut short without a brace", "{\\listtext 7.\\tab}\\pard\\ls2 seven"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTextDocument doc;
        // The return value is not checked. A file that never closes its brace is reported as
        // damaged, as the truncated cases in the malformed tests expect, yet what was read must
        // still be kept.
        ReadRtf(kHead + Item(2, 0, "5.", "five") + Item(2, 0, "6.", "six") + c.last, &doc);
        EXPECT_EQ(Outline(doc), QStringList({"5. five", "6. six", "7. seven"}));
        QTextDocument back;
        ASSERT_TRUE(ReadRtf(WriteRtf(doc), &back));
        EXPECT_EQ(Outline(back), QStringList({"5. five", "6. six", "7. seven"}));
    }
}
