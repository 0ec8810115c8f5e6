// Notes written in a word processor's Symbol font: read as the characters they
// show, edited, saved, and read back alike by the program, LibreOffice and unrtf.
#include "platform/richtext/RichTextFile.h"
#include "platform/richtext/RtfCodePages.h"
#include "platform/richtext/RtfReader.h"
#include "platform/richtext/RtfWriter.h"

#include "RichTextTestUtil.h"
#include "common/Requirements.h"
#include "common/Unrtf.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextList>
#include <QUrl>
#include <gtest/gtest.h>

using namespace pulvex;
using namespace pulvex::test;

namespace {

const QString kSymbolFontTable =
    "{\\rtf1\\ansi\\ansicpg1251\\deff0\\uc1{\\fonttbl{\\f0\\fswiss\\fcharset204 Arial;}"
    "{\\f2\\ftech\\fcharset2 Symbol;}}";

// Paragraphs in bullet lists.
int Listed(const QTextDocument& doc)
{
    int n = 0;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        n += b.textList() && b.textList()->format().style() == QTextListFormat::ListDisc;
    return n;
}

// The program's text, paragraph by paragraph.
QString Shown(const QTextDocument& doc)
{
    return Blocks(doc).join('\n');
}

// An outside reader's text as paragraphs: list markers and empty lines left out.
QString Lines(QString text)
{
    text.remove(QChar(0xFEFF));
    text.replace("\r\n", "\n");
    QStringList lines;
    for (const QString& line : text.split('\n')) {
        static const QRegularExpression marker(
            QStringLiteral("^\\s*(\\x{2022}|\\x{F0B7}|\\d+\\.)\\s*"));
        QString l = line;
        l.remove(marker);
        l = l.trimmed();
        if (!l.isEmpty())
            lines << l;
    }
    return lines.join('\n');
}

bool Installed(const char* program)
{
    return !QStandardPaths::findExecutable(program).isEmpty();
}

// Every file converted to UTF-8 text by LibreOffice with a profile of its own;
// the texts by file name. LibreOffice keeps a symbol font's codes in the
// private-use places Windows gives them and draws them with its Symbol
// substitute: they are compared as the characters drawn.
QHash<QString, QString> LibreOfficeTexts(const QTemporaryDir& dir, const QStringList& files)
{
    QProcess p;
    p.start("soffice", QStringList{"-env:UserInstallation=" +
                                       QUrl::fromLocalFile(dir.filePath("profile")).toString(),
                                   "--headless", "--convert-to", "txt:Text (encoded):UTF8",
                                   "--outdir", dir.filePath("lo")} +
                           files);
    const bool done =
        p.waitForFinished(180000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    EXPECT_TRUE(done) << p.readAllStandardError().toStdString();
    QHash<QString, QString> texts;
    for (const QString& file : files) {
        const QString base = QFileInfo(file).completeBaseName();
        QFile txt(dir.filePath("lo/" + base + ".txt"));
        if (!txt.open(QIODevice::ReadOnly))
            continue;
        QString text = QString::fromUtf8(txt.readAll());
        for (QChar& c : text)
            if (c.unicode() >= 0xF020 && c.unicode() <= 0xF0FF)
                c = QChar(rtf::SymbolFontCharacter(c.unicode()));
        texts.insert(base, Lines(text));
    }
    return texts;
}

QString UnrtfText(const QString& file)
{
    const UnrtfRun run = RunUnrtf(file, "--html");
    EXPECT_TRUE(run.finished && run.exitCode == 0) << file.toStdString();
    QTextDocument html;
    html.setHtml(run.output);
    return Lines(html.toPlainText());
}

struct Note {
    const char* name;
    QString rtf;       // as a word processor wrote it; empty: html instead
    QString html;      // as pasted from a web page or a word processor
    QString shown;     // what the program and LibreOffice show
    QString typeAfter; // the word is typed right after this text
    QString typed;
    int listed = 0; // paragraphs in a bullet list
};

QList<Note> Notes()
{
    return {
        {"symbols",
         kSymbolFontTable + "\\pard\\plain HR {\\f2 \\'a3} 60 {\\f2 \\'b3} 50\\par"
                            "{\\f2 \\'61}-blocker 5 {\\f2 \\'6d}g\\par"
                            "{\\f2 \\'b1\\'b4\\'b0\\'d6\\'ae\\'b7\\'44\\'57 \\'a5}\\par}",
         {},
         "HR ≤ 60 ≥ 50\nα-blocker 5 μg\n±×°√→•ΔΩ ∞",
         "5 μ",
         " (не мг)"},
        // Word writes Symbol characters at their private-use places with the
        // byte as the fallback.
        {"word",
         "{\\rtf1\\ansi\\ansicpg1251\\deff0\\uc1{\\fonttbl"
         "{\\f0\\froman\\fcharset204 Times New Roman;}"
         "{\\f38\\fbidi \\froman\\fcharset2\\fprq2{\\*\\panose 05050102010706020507}Symbol;}}"
         "\\pard\\plain \\'d7\\'d1\\'d1 {\\f38 \\u-3933\\'a3} 90, {\\f38 \\u-3999\\'61}-"
         "\\'e0\\'e4\\'f0\\'e5\\'ed\\'ee\\'e1\\'eb\\'ee\\'ea\\'e0\\'f2\\'ee\\'f0\\par}",
         {},
         "ЧСС ≤ 90, α-адреноблокатор",
         "≤",
         " 60 или"},
        // A bullet list in Symbol bullets, a Symbol "±" in its text, a middle dot
        // and a bullet typed in the text font.
        {"list",
         kSymbolFontTable + "\\pard\\plain\\fi-360\\li720{\\pntext\\f2\\'b7\\tab}"
                            "{\\*\\pn\\pnlvlblt\\pnf2\\pnindent0{\\pntxtb\\'b7}}\\'c0\\'c4 120/80 "
                            "{\\f2 \\'b1}\\par"
                            "\\pard\\plain\\fi-360\\li720{\\pntext\\f2\\'b7\\tab}"
                            "{\\*\\pn\\pnlvlblt\\pnf2\\pnindent0{\\pntxtb\\'b7}}"
                            "\\'d2\\'ee\\'f7\\'ea\\'e0 \\'b7 \\'e8 \\'95\\par"
                            "\\pard\\plain \\'c8\\'f2\\'ee\\'e3\\par}",
         {},
         "АД 120/80 ±\nТочка · и •\nИтог",
         "±",
         " 5 мм рт. ст., ЧСС 72",
         2},
        // A font named Symbol with a list of no table, text as a \u escape.
        {"bare", "{\\rtf{\\fonttbl{Symbol}}\\ls\\f\\u1095}", {}, "ч", "ч", "астота", 1},
        // Pasted text in the Symbol family: shown as its characters.
        {"pasted",
         {},
         "<ul><li><span style=\"font-family:Symbol\">HR · • ± 5</span></li></ul>",
         "HR · • ± 5",
         "± 5",
         " мм рт. ст.",
         1},
    };
}

QString Typed(const Note& note)
{
    QString text = note.shown;
    return text.insert(note.shown.indexOf(note.typeAfter) + note.typeAfter.size(), note.typed);
}

// Where the note's word is typed: a place in the text as it should be shown.
int TypingPlace(const Note& note)
{
    return static_cast<int>(note.shown.indexOf(note.typeAfter) + note.typeAfter.size());
}

// One note read from `path` (written there first) or from its html, the word
// typed, saved as `saved` and read back by the program.
void ReadEditAndSave(const Note& note, const QString& path, const QString& saved)
{
    QTextDocument doc;
    QString error;
    if (!note.rtf.isEmpty()) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(note.rtf.toUtf8());
        file.close();
        ASSERT_TRUE(LoadRtfFile(path, &doc, &error)) << error.toStdString();
    } else {
        doc.setHtml(note.html);
    }
    EXPECT_EQ(Shown(doc), note.shown);
    EXPECT_EQ(Listed(doc), note.listed);

    QTextCursor typing(&doc);
    typing.setPosition(TypingPlace(note));
    typing.insertText(note.typed);
    ASSERT_TRUE(SaveRtfFile(saved, doc, &error)) << error.toStdString();
    QTextDocument back;
    ASSERT_TRUE(LoadRtfFile(saved, &back, &error)) << error.toStdString();
    EXPECT_EQ(Shown(back), Typed(note));
    EXPECT_EQ(Listed(back), note.listed);
}

} // namespace

// Symbol text in the forms writers give it, read as the characters it shows,
// in the document's own font: a run typed after it is not drawn in Symbol.
TEST(RtfSymbolFont, ReadsTheCharactersTheFontShows)
{
    struct Case {
        const char* name;
        QString rtf;
        QString text;
    };
    const QString head =
        "{\\rtf1\\ansi\\ansicpg1251\\deff0\\uc1{\\fonttbl{\\f0\\fcharset204 Arial;}";
    const Case cases[] = {
        {"bytes", head + "{\\f1\\fcharset2 Symbol;}}\\f1 \\'61\\'6d\\'a3\\'b3\\'44\\'e5\\'f2}",
         "αμ≤≥Δ∑∫"},
        {"Word's private-use places",
         head + "{\\f1\\fcharset2 Symbol;}}\\f1 \\u-3999\\'61\\u-3933\\'a3}", "α≤"},
        // LibreOffice's: a font named Symbol of charset 0, codes at the same places.
        {"LibreOffice's private-use places",
         head + "{\\f6\\froman\\fprq2\\fcharset0 Symbol;}}\\f6 "
                "\\u61537\\'3f\\u61472\\'3f\\u61603\\'3f}",
         "α ≤"},
        {"escapes of other characters",
         head + "{\\f1\\fcharset2 Symbol;}}\\f1 \\u945?\\u1095?\\u177?}", "αч±"},
        {"named Symbol, ANSI charset",
         head + "{\\f1\\fcharset0 Symbol;}}\\f1 a\\'b7\\u177\\'3f\\u-3999\\'3f}", "α•±α"},
        // How earlier saves of ours wrote text typed into a Symbol run: as typed.
        {"named Symbol, Cyrillic charset",
         head + "{\\f1\\fcharset204 Symbol;}}\\f1 a\\'b7\\'f7\\'95\\u233\\'3f\\u-3999\\'3f}",
         "a·ч•éα"},
        // A bulleted note saved by earlier versions: the bullets' Symbol entry
        // held the text typed after a Symbol sign, in code page 1251.
        {"earlier save with bullets",
         "{\\rtf1\\ansi\\ansicpg1251\\deff0\\deflang1049\\uc1\r\n{\\fonttbl{"
         "\\f0\\fnil\\fcharset204 "
         "Arial;}{\\f1\\ftech\\fcharset2 Symbol;}}\r\n\\pard\\plain\\ql{\\pntext\\f1\\'b7\\tab}"
         "{\\*\\pn\\pnlvlblt\\pnf1\\pnindent0{\\pntxtb\\'b7}}\\fi-360\\li720 {\\f0\\fs24 "
         "\\'c0\\'c4 }"
         "{\\f1\\fs24 \\'b1 5 \\'ec\\'ec \\'f0\\'f2. \\'f1\\'f2., \\'d7\\'d1\\'d1 72 "
         "\\u8804\\'3f\\u-3999\\'3f}\\f0\\fs24\\par\r\n}",
         "АД ± 5 мм рт. ст., ЧСС 72 ≤α"},
        {"named Symbol, no charset",
         "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1 symbol;}}\\f1 p\\'b4}", "π×"},
        // A dingbat font is not Symbol: its letters are not Greek.
        {"other symbol font", head + "{\\f1\\fcharset2 Wingdings;}}\\f1 ab\\'b7}", "ab•"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTextDocument doc;
        QString error;
        ASSERT_TRUE(ReadRtf(c.rtf.toLatin1(), &doc, &error)) << error.toStdString();
        EXPECT_EQ(Shown(doc), c.text);
        const QStringList families =
            doc.begin().begin().fragment().charFormat().fontFamilies().toStringList();
        EXPECT_FALSE(families.contains("Symbol", Qt::CaseInsensitive))
            << families.join(',').toStdString();
    }
}

// Each note read, a word typed into it, saved and read again: the program shows
// what LibreOffice shows, before and after, and unrtf reads the saved file alike.
TEST(RtfSymbolFont, NotesReadEditedAndSavedShowTheSameCharacters)
{
    const QList<Note> notes = Notes();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QStringList written, saved;
    for (const Note& note : notes) {
        SCOPED_TRACE(note.name);
        const QString path = dir.filePath(QString(note.name) + ".rtf");
        if (!note.rtf.isEmpty())
            written << path;
        saved << dir.filePath(QString(note.name) + "_saved.rtf");
        ReadEditAndSave(note, path, saved.last());
    }

    PULVEX_REQUIRE_UNRTF();
    for (qsizetype i = 0; i < notes.size(); ++i)
        EXPECT_EQ(UnrtfText(saved[i]), Typed(notes[i])) << notes[i].name;

    PULVEX_REQUIRE(Installed("soffice"), "LibreOffice (soffice) is not installed");
    const QHash<QString, QString> lo = LibreOfficeTexts(dir, written + saved);
    for (const Note& note : notes) {
        if (!note.rtf.isEmpty()) {
            EXPECT_EQ(lo.value(note.name), note.shown) << note.name;
        }
        EXPECT_EQ(lo.value(QString(note.name) + "_saved"), Typed(note)) << note.name;
    }
}
