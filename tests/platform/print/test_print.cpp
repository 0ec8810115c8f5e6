/*
 * Checks that PrintRichText writes a QTextDocument to a PDF through QPrinter, then reads the file
 * back with poppler's pdfinfo, pdftotext and pdfimages from /usr/bin. Poppler runs one tool and
 * hands back its standard output, and PdfPrinter points a printer at a PDF path. Each test prints
 * into its own temporary folder. The tests cover three cases: the text and job title on a single
 * page, an empty document that produces no file, and an embedded picture kept at its own pixel
 * size.
 */
#include "common/Requirements.h"
#include "platform/print/RichTextPrint.h"
#include "platform/richtext/RtfReader.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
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
    // pdftotext gets "-" so that it writes the text to standard output; pdfinfo takes only the
    // file.
    p.start(exe, tool == "pdftotext" ? QStringList{pdf, "-"} : QStringList{pdf});
    // Gives up after 20 s. A non-zero exit also returns false, although out has already been
    // filled.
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
    // After printing, the printer is expected to hold one copy with no collation.
    EXPECT_EQ(printer.copyCount(), 1);
    EXPECT_FALSE(printer.collateCopies());
    ASSERT_TRUE(QFile::exists(pdf));

    QString info, text;
    PULVEX_REQUIRE(QFile::exists("/usr/bin/pdfinfo") && QFile::exists("/usr/bin/pdftotext"),
                   "poppler-utils is not installed");
    PULVEX_REQUIRE(Poppler("pdfinfo", pdf, info) && Poppler("pdftotext", pdf, text),
                   "poppler-utils did not answer");
    // The job title passed to PrintRichText becomes the PDF's Title entry.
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
    // An empty document makes the call return false and leaves no file at the path.
    EXPECT_FALSE(PrintRichText(printer, doc, QStringLiteral("Анамнез")));
    EXPECT_FALSE(QFile::exists(pdf));
}

// A picture is shown from an image decoded at its size on screen; paper gets
// it at the resolution the file holds.
TEST(PrintRichText, PicturesReadFromAFilePrintAtTheirOwnResolution)
{
    QImage image(600, 400, QImage::Format_RGB32);
    image.fill(QColor(30, 120, 200));
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(image.save(&buffer, "JPEG"));
    // picwgoal and pichgoal are in twips: 2250 / 15 = 150 and 1500 / 15 = 100 pixels at 96 dpi, a
    // quarter of the 600 × 400 image's width and height.
    QTextDocument doc; // shown 150 x 100 px
    ASSERT_TRUE(ReadRtf("{\\rtf1 Chart: {\\pict\\jpegblip\\picwgoal2250\\pichgoal1500 " +
                            jpeg.toHex() + "}\\par}",
                        &doc));
    QTemporaryDir dir;
    const QString pdf = dir.filePath("notes.pdf");
    QPrinter printer(QPrinter::HighResolution);
    PdfPrinter(printer, pdf);
    ASSERT_TRUE(PrintRichText(printer, doc, QStringLiteral("Заметки")));

    PULVEX_REQUIRE(QFile::exists("/usr/bin/pdfimages"), "poppler-utils is not installed");
    QProcess list;
    list.start("/usr/bin/pdfimages", {"-list", pdf});
    ASSERT_TRUE(list.waitForFinished(20000));
    // pdfimages -list prints one row per image after its header; that row must report 600 × 400,
    // not the 150 × 100 the picture is shown at.
    const QString out = QString::fromUtf8(list.readAllStandardOutput());
    // page num type width height ...: the one picture, at 600 x 400.
    EXPECT_TRUE(out.contains(QRegularExpression("\\n\\s*1\\s+\\d+\\s+image\\s+600\\s+400\\s")))
        << out.toStdString();
}
