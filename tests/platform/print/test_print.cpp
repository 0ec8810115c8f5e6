#include "common/Requirements.h"
#include "platform/print/RichTextPrint.h"

#include <QFile>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <gtest/gtest.h>

using namespace pulvex;

namespace {

// Runs a poppler tool on a PDF; false when it did not answer.
bool Poppler(const QString& tool, const QString& pdf, QString& out)
{
    const QString exe = "/usr/bin/" + tool;
    QProcess p;
    p.start(exe, tool == "pdftotext" ? QStringList{pdf, "-"} : QStringList{pdf});
    if (!p.waitForFinished(20000))
        return false;
    out = QString::fromUtf8(p.readAllStandardOutput());
    return p.exitCode() == 0;
}

void PdfPrinter(QPrinter& printer, const QString& path)
{
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
}

} // namespace

TEST(PrintRichText, OnePageWithTheTextAndTheJobTitle)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath("card.pdf");
    QTextDocument doc;
    QTextCursor c(&doc);
    c.insertText(QStringLiteral("Жалобы на головную боль. "));
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    c.insertText(QStringLiteral("Давление 120/80."), bold);
    QPrinter printer;
    PdfPrinter(printer, pdf);
    ASSERT_TRUE(PrintRichText(printer, doc, QStringLiteral("Анамнез")));
    EXPECT_EQ(printer.copyCount(), 1);
    EXPECT_FALSE(printer.collateCopies());
    ASSERT_TRUE(QFile::exists(pdf));

    QString info, text;
    PULVEX_REQUIRE(QFile::exists("/usr/bin/pdfinfo") && QFile::exists("/usr/bin/pdftotext"),
                   "poppler-utils is not installed");
    PULVEX_REQUIRE(Poppler("pdfinfo", pdf, info) && Poppler("pdftotext", pdf, text),
                   "poppler-utils did not answer");
    EXPECT_TRUE(info.contains(QRegularExpression("Title:\\s+Анамнез"))) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression("Pages:\\s+1\\b"))) << info.toStdString();
    EXPECT_TRUE(text.contains("Жалобы на головную боль")) << text.toStdString();
    EXPECT_TRUE(text.contains("Давление 120/80")) << text.toStdString();
}

TEST(PrintRichText, AnEmptyDocumentPrintsNothing)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath("empty.pdf");
    QTextDocument doc;
    QPrinter printer;
    PdfPrinter(printer, pdf);
    EXPECT_FALSE(PrintRichText(printer, doc, QStringLiteral("Анамнез")));
    EXPECT_FALSE(QFile::exists(pdf));
}
