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

// Runs a poppler tool on a PDF; under CI a missing tool is a failure.
bool Poppler(const QString& tool, const QString& pdf, QString& out)
{
    const QString exe = "/usr/bin/" + tool;
    if (!QFile::exists(exe)) {
        if (qEnvironmentVariableIsSet("CI"))
            ADD_FAILURE() << tool.toStdString() << " is required under CI (poppler-utils)";
        return false;
    }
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
    if (!Poppler("pdfinfo", pdf, info) || !Poppler("pdftotext", pdf, text))
        GTEST_SKIP() << "poppler-utils is not installed";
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
