// Pictures put into the editors' rich text, chart items on screen and on paper.
#include "common/Requirements.h"
#include "common/Unrtf.h"
#include "platform/print/RichTextPrint.h"
#include "platform/richedit/RichEditPictures.h"
#include "platform/richtext/RtfWriter.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <memory>

using namespace pulvex;

namespace {

// An external reader the test needs.
#define REQUIRE_TOOL(tool)                                                                         \
    PULVEX_REQUIRE(!QStandardPaths::findExecutable(tool).isEmpty(),                                \
                   std::string(tool) + " is not installed (scripts/setup.sh installs it)")

// Waits up to 30 s and returns whatever the program wrote to standard output, without checking its
// exit code; a tool that never starts gives an empty string.
QString RunTool(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// A small "chart": lines and text only.
class LineChart : public QWidget {
public:
    // A fixed size gives the chart an area to paint before it is ever shown; it matches the 300 ×
    // 150 item inserted below.
    LineChart() { resize(300, 150); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // The freed-chart test compares against this white background, and the on-screen check
        // counts the pixels of this blue pen.
        p.fillRect(rect(), Qt::white);
        p.setPen(QPen(Qt::blue, 2));
        p.drawLine(10, 140, 290, 10);
        p.setPen(Qt::black);
        p.drawText(20, 30, QStringLiteral("chart"));
    }
};

} // namespace

TEST(InsertBitmap, ThreePicturesFreedAtOnceAreSavedAndUnrtfReadsThem)
{
    QTextEdit edit;
    edit.setPlainText(QStringLiteral("Ноты: "));
    edit.moveCursor(QTextCursor::End);
    const QColor colours[] = {Qt::red, Qt::green, Qt::blue};
    for (const QColor& c : colours) {
        auto image = std::make_unique<QImage>(40, 20, QImage::Format_RGB32);
        image->fill(c);
        InsertBitmapIntoRichEdit(&edit, *image);
        // Each image is destroyed right after insertion, so the three pictures found below must be
        // held by the document, not by the caller's images.
        image.reset(); // the caller frees its picture right away
    }
    const QByteArray rtf = WriteRtf(*edit.document());
    // Expects one {\pict group for each inserted picture.
    EXPECT_EQ(rtf.count("{\\pict"), 3) << rtf.left(400).constData();
    EXPECT_TRUE(edit.toPlainText().startsWith(QStringLiteral("Ноты: ")));

    PULVEX_REQUIRE_UNRTF();
    QTemporaryDir dir;
    QFile file(dir.filePath("notes.rtf"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(rtf);
    file.close();
    // unrtf's HTML must hold one <img per picture, which shows that another RTF reader can read
    // the written RTF.
    const test::UnrtfRun unrtf = test::RunUnrtf(file.fileName(), QStringLiteral("--html"));
    EXPECT_EQ(unrtf.exitCode, 0);
    EXPECT_EQ(unrtf.output.count(QStringLiteral("<img")), 3) << unrtf.output.toStdString();
}

// A picture handed over as PNG is shown at its size and saved byte for byte,
// with its size; empty bytes insert nothing.
TEST(InsertBitmap, EncodedPicturesAreKeptAndSavedAsTheyAre)
{
    QImage image(30, 12, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray png;
    QBuffer buffer(&png);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
    ASSERT_TRUE(image.save(&buffer, "PNG"));

    QTextEdit edit;
    // Empty bytes must leave the editor empty.
    InsertBitmapIntoRichEdit(&edit, QByteArray(), QSize(30, 12));
    EXPECT_TRUE(edit.toPlainText().isEmpty());
    InsertBitmapIntoRichEdit(&edit, png, QSize(30, 12));
    // One picture appears as one object replacement character in the plain text.
    EXPECT_EQ(edit.toPlainText(), QString(QChar::ObjectReplacementCharacter));
    const QByteArray rtf = WriteRtf(*edit.document());
    EXPECT_EQ(rtf.count("{\\pict"), 1);
    // The size passed in is written as the picture's width and height.
    EXPECT_TRUE(rtf.contains("\\picw30\\pich12")) << rtf.constData();
    // The PNG's first 32 bytes, as 64 hex digits, appear in the RTF, so the bytes are stored as
    // given rather than re-encoded.
    EXPECT_TRUE(rtf.contains(png.toHex().left(64))) << rtf.constData();
}

TEST(InsertBitmap, ReplacesTheSelectionAndLeavesPlainEditorsAlone)
{
    QImage image(10, 10, QImage::Format_RGB32);
    image.fill(Qt::red);

    QTextEdit edit;
    edit.setPlainText(QStringLiteral("abcdef"));
    QTextCursor c = edit.textCursor();
    c.setPosition(2);
    c.setPosition(4, QTextCursor::KeepAnchor);
    // Selects "cd" (positions 2 to 4), which the picture then replaces.
    edit.setTextCursor(c);
    InsertBitmapIntoRichEdit(&edit, image);
    EXPECT_EQ(edit.toPlainText(),
              QStringLiteral("ab") + QChar::ObjectReplacementCharacter + QStringLiteral("ef"));

    // A plain text editor, a QTextEdit that refuses rich text, a QLineEdit and a null pointer are
    // all accepted, and each text stays as it was.
    QPlainTextEdit plain(QStringLiteral("abc"));
    InsertBitmapIntoRichEdit(&plain, image);
    EXPECT_EQ(plain.toPlainText(), QStringLiteral("abc"));
    QTextEdit plainRich;
    plainRich.setAcceptRichText(false);
    plainRich.setPlainText(QStringLiteral("abc"));
    InsertBitmapIntoRichEdit(&plainRich, image);
    EXPECT_EQ(plainRich.toPlainText(), QStringLiteral("abc"));
    QLineEdit line(QStringLiteral("abc"));
    InsertBitmapIntoRichEdit(&line, image);
    InsertBitmapIntoRichEdit(nullptr, image);
    EXPECT_EQ(line.text(), QStringLiteral("abc"));
}

TEST(ChartItem, DrawsOnScreenAndPrintsAsDrawingAtItsSize)
{
    LineChart chart;
    QTextDocument doc;
    QTextCursor cursor(&doc);
    cursor.insertText(QStringLiteral("До "));
    InsertChartItem(cursor, &chart, QSizeF(300, 150));
    cursor.insertText(QStringLiteral(" после"));

    // On screen: the chart's picture where the item is.
    QImage screen(500, 300, QImage::Format_ARGB32_Premultiplied);
    // Paints the document onto white; the chart's blue diagonal must cover more than 100 exactly
    // blue pixels.
    screen.fill(Qt::white);
    {
        QPainter p(&screen);
        doc.drawContents(&p);
    }
    int blue = 0;
    for (int y = 0; y < screen.height(); ++y)
        for (int x = 0; x < screen.width(); ++x)
            blue += screen.pixelColor(x, y) == QColor(Qt::blue);
    EXPECT_GT(blue, 100);

    REQUIRE_TOOL("pdfimages");
    QTemporaryDir dir;
    const QString pdf = dir.filePath("chart.pdf");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    ASSERT_TRUE(PrintRichText(printer, doc, QStringLiteral("Pulvex - заключение")));
    // A PDF larger than 500 bytes shows that the page was written at all.
    ASSERT_GT(QFile(pdf).size(), 500);
    // The chart reached the page as lines and text: no picture in the file.
    const QString images = RunTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
    // pdfimages -list prints a header line and a separator line before one line per image, so
    // exactly two lines means no image.
    EXPECT_EQ(images.split(u'\n', Qt::SkipEmptyParts).size(), 2) << images.toStdString();
    const QString text = RunTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    // The chart's label is found as text, so it reached the PDF as text and not as pixels.
    EXPECT_TRUE(text.contains(QStringLiteral("chart"))) << text.toStdString();
}

TEST(ChartItem, AFreedChartLeavesAnEmptyBox)
{
    QTextDocument doc;
    QTextCursor cursor(&doc);
    {
        // The chart is destroyed at the end of this block, before the document is painted.
        LineChart chart;
        InsertChartItem(cursor, &chart, QSizeF(100, 50));
    }
    QImage screen(200, 100, QImage::Format_ARGB32_Premultiplied);
    screen.fill(Qt::white);
    {
        QPainter p(&screen);
        doc.drawContents(&p);
    }
    QImage white(screen.size(), screen.format());
    white.fill(Qt::white);
    // An item whose chart is gone paints nothing, so the result equals a plain white image of the
    // same size and format.
    EXPECT_EQ(screen, white);
}
