// LibreOffice, the program our users' colleagues open exports with, as an
// independent check of what the writer produces.
#include "platform/richtext/PageSetup.h"
#include "platform/richtext/RichTextFile.h"
#include "platform/richtext/RtfPlaceholders.h"
#include "platform/richtext/RtfReader.h"
#include "platform/richtext/RtfWriter.h"

#include "RichTextTestUtil.h"
#include "common/Requirements.h"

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

using namespace pulvex;
using namespace pulvex::test;

namespace {

struct Output {
    bool ok = false;
    QString text;
};

Output RunTool(const QString& program, const QStringList& args, int timeoutMs = 30000)
{
    QProcess p;
    p.start(program, args);
    Output out;
    out.ok =
        p.waitForFinished(timeoutMs) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    out.text = QString::fromUtf8(p.readAllStandardOutput());
    if (!out.ok)
        out.text += QString::fromUtf8(p.readAllStandardError());
    return out;
}

// Converts the files into dir with a profile of its own, so parallel runs and
// the user's own LibreOffice settings never meet.
Output Convert(const QTemporaryDir& dir, const QString& format, const QStringList& files)
{
    return RunTool("soffice",
                   QStringList{"-env:UserInstallation=" +
                                   QUrl::fromLocalFile(dir.filePath("profile")).toString(),
                               "--headless", "--convert-to", format, "--outdir", dir.path()} +
                       files,
                   180000);
}

bool Installed(const char* program)
{
    return !QStandardPaths::findExecutable(program).isEmpty();
}

QString Save(const QTemporaryDir& dir, const QString& name, const QTextDocument& doc)
{
    const QString path = dir.filePath(name);
    QString error;
    EXPECT_TRUE(SaveRtfFile(path, doc, &error)) << error.toStdString();
    return path;
}

// "Page size:      595.304 x 841.89 pts (A4)" -> "595x842"
QString PageSizePoints(const QString& pdfinfo)
{
    static const QRegularExpression re("Page size:\\s+([0-9.]+) x ([0-9.]+) pts");
    const auto m = re.match(pdfinfo);
    if (!m.hasMatch())
        return {};
    return QStringLiteral("%1x%2")
        .arg(qRound(m.captured(1).toDouble()))
        .arg(qRound(m.captured(2).toDouble()));
}

// Left edge of the first word `word` in pdftotext -bbox output, in points.
double WordLeft(const QString& bbox, const QString& word)
{
    const QRegularExpression re("<word xMin=\"([0-9.]+)\"[^>]*>" +
                                QRegularExpression::escape(word) + "</word>");
    const auto m = re.match(bbox);
    return m.hasMatch() ? m.captured(1).toDouble() : -1;
}

} // namespace

// Structure as LibreOffice reads it: the list, the table's cells, the picture.
TEST(RtfLibreOffice, ReadsTheListTableAndPicture)
{
    PULVEX_REQUIRE(Installed("soffice"), "LibreOffice (soffice) is not installed");
    QTextDocument doc;
    ASSERT_TRUE(ReadRtf(Fixture("lo_table.rtf"), &doc));
    QTextCursor cur(&doc);
    cur.movePosition(QTextCursor::End);
    cur.insertText("Пульс: ");
    doc.addResource(QTextDocument::ImageResource, QUrl("chart"), TestImage(64, 32));
    QTextImageFormat img;
    img.setName("chart");
    cur.insertImage(img);
    cur.insertBlock();
    QTextListFormat bullets;
    bullets.setStyle(QTextListFormat::ListDisc);
    cur.createList(bullets);
    cur.insertText("пункт");

    QTemporaryDir dir;
    const Output run = Convert(dir, "html", {Save(dir, "out.rtf", doc)});
    ASSERT_TRUE(run.ok) << run.text.toStdString();
    QFile html(dir.filePath("out.html"));
    ASSERT_TRUE(html.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(html.readAll());
    EXPECT_TRUE(text.contains("Показатель")) << text.toStdString();
    EXPECT_TRUE(text.contains("RMSSD"));
    EXPECT_EQ(text.count("<td"), 6);
    EXPECT_TRUE(text.contains("Пульс:"));
    EXPECT_EQ(text.count("<img"), 1);
    EXPECT_TRUE(text.contains("<li"));
    EXPECT_TRUE(text.contains("пункт"));
}

// Printed to PDF, a new document comes out on A4 and a filled template on its
// own page (here A4 landscape with a 3 cm left margin), with their text, table
// rows and pictures.
TEST(RtfLibreOffice, PrintsDocumentsOnTheirPages)
{
    for (const char* tool : {"soffice", "pdfinfo", "pdftotext", "pdfimages"}) {
        PULVEX_REQUIRE(Installed(tool),
                       std::string(tool) + " is not installed (LibreOffice or poppler-utils)");
    }
    QTemporaryDir dir;

    // A new document: formatting, Cyrillic, a table and a picture.
    QTextDocument report;
    QTextCursor cur(&report);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    bold.setFontPointSize(14);
    cur.insertText("Заключение", bold);
    cur.insertBlock();
    QTextCharFormat italic;
    italic.setFontItalic(true);
    italic.setForeground(Qt::darkRed);
    cur.insertText("Ритм синусовый, ЧСС 72 уд/мин", italic);
    QTextTable* table = cur.insertTable(2, 2);
    table->cellAt(0, 0).firstCursorPosition().insertText("Показатель");
    table->cellAt(0, 1).firstCursorPosition().insertText("Значение");
    table->cellAt(1, 0).firstCursorPosition().insertText("SDNN");
    table->cellAt(1, 1).firstCursorPosition().insertText("48 мс");
    cur.movePosition(QTextCursor::End);
    report.addResource(QTextDocument::ImageResource, QUrl("chart"), TestImage(120, 60));
    QTextImageFormat img;
    img.setName("chart");
    cur.insertImage(img);

    // A template as a hand-edited file comes: its own page, a row without \intbl.
    QTextDocument filled;
    ASSERT_TRUE(ReadRtf("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}"
                        "\\paperw16838\\paperh11906\\margl1701\\margr850\\margt850\\margb850"
                        "\\landscape\\pard Patient: $NAME$\\par"
                        "\\trowd\\cellx3000\\cellx6000 RMSSD\\cell $RMSSD$\\cell\\row"
                        "\\pard Chart: $CHART$\\par}",
                        &filled));
    ASSERT_EQ(FillPlaceholders(&filled, {{"$NAME$", "Иванова Анна", {}},
                                         {"$RMSSD$", "42 мс", {}},
                                         {"$CHART$", {}, TestImage(80, 40)}}),
              3);

    const QString reportPath = Save(dir, "report.rtf", report);
    const QString filledPath = Save(dir, "filled.rtf", filled);
    const Output run = Convert(dir, "pdf", {reportPath, filledPath});
    ASSERT_TRUE(run.ok) << run.text.toStdString();

    struct Expect {
        const char* pdf;
        const char* page;  // points
        QStringList lines; // each must appear on one line of the laid-out text
        const char* firstWord;
        double left; // points from the paper's left edge to firstWord
    };
    const Expect expects[] = {
        {"report.pdf",
         "595x842",
         {"Заключение", "Ритм синусовый, ЧСС 72 уд/мин", "Показатель", "SDNN"},
         "Заключение",
         1134 / 20.0},
        {"filled.pdf",
         "842x595",
         {"Patient: Иванова Анна", "RMSSD", "42 мс"},
         "Patient:",
         1701 / 20.0},
    };
    for (const Expect& e : expects) {
        const QString pdf = dir.filePath(e.pdf);
        ASSERT_TRUE(QFile::exists(pdf)) << e.pdf << " " << run.text.toStdString();
        const Output info = RunTool("pdfinfo", {pdf});
        EXPECT_EQ(PageSizePoints(info.text), e.page) << e.pdf << " " << info.text.toStdString();
        EXPECT_TRUE(info.text.contains(QRegularExpression("Pages:\\s+1\\n")))
            << info.text.toStdString();

        const Output text = RunTool("pdftotext", {"-layout", pdf, "-"});
        ASSERT_TRUE(text.ok) << text.text.toStdString();
        for (const QString& line : e.lines)
            EXPECT_TRUE(text.text.contains(line)) << e.pdf << ": " << line.toStdString() << " in\n"
                                                  << text.text.toStdString();
        const Output bbox = RunTool("pdftotext", {"-bbox", pdf, "-"});
        EXPECT_NEAR(WordLeft(bbox.text, e.firstWord), e.left, 2.0) << e.pdf;

        const Output images = RunTool("pdfimages", {"-list", pdf});
        EXPECT_EQ(images.text.trimmed().split('\n').size(), 2 + 1) << images.text.toStdString();
    }
    // The row without \intbl is one row: its two cells side by side.
    const Output filledText = RunTool("pdftotext", {"-layout", dir.filePath("filled.pdf"), "-"});
    EXPECT_TRUE(filledText.text.contains(QRegularExpression("RMSSD +42 мс")))
        << filledText.text.toStdString();
    const Output reportText = RunTool("pdftotext", {"-layout", dir.filePath("report.pdf"), "-"});
    EXPECT_TRUE(reportText.text.contains(QRegularExpression("SDNN +48 мс")))
        << reportText.text.toStdString();
}
