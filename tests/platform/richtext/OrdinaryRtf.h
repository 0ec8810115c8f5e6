#pragma once
// Documents as practitioners make them, at any size: pages of text, tables,
// chart pictures and scanned pages; shared by the tests and the bench.
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>

#include <cmath>

namespace pulvex::test {

inline QByteArray Encoded(const QImage& image, const char* format, int quality = -1)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, quality);
    return bytes;
}

// A line chart as the program draws them.
inline QImage ChartImage(int seed, int width = 700, int height = 300)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(0xC0, 0xC0, 0xC0));
    for (int x = 0; x < width; x += 50)
        p.drawLine(x, 0, x, height);
    p.setPen(QPen(QColor(0x20, 0x40, 0xC0), 2));
    QPointF last(0, height / 2.0);
    for (int x = 1; x < width; x += 2) {
        const QPointF next(x, height / 2.0 + height / 3.0 * std::sin((x + seed * 37) / 23.0) *
                                                  std::cos(x / 97.0));
        p.drawLine(last, next);
        last = next;
    }
    return image;
}

// An A4 page scanned at 300 dpi: lines of print on grainy paper, as JPEG.
inline QByteArray ScannedPageJpeg(int seed)
{
    QImage image(2480, 3508, QImage::Format_Grayscale8);
    QRandomGenerator random(quint32(seed) + 1);
    for (int y = 0; y < image.height(); ++y) {
        uchar* line = image.scanLine(y);
        for (int x = 0; x < image.width(); ++x)
            line[x] = uchar(225 + random.bounded(30));
    }
    QPainter p(&image);
    p.setFont(QFont(QStringLiteral("DejaVu Serif"), 40));
    for (int y = 300; y < 3300; y += 90)
        p.drawText(250, y, QStringLiteral("Заключение кардиолога, страница %1, строка %2").arg(seed).arg(y));
    p.end();
    return Encoded(image, "JPEG", 85);
}

inline QByteArray Picture(const QByteArray& bytes, const char* kind, int widthTw, int heightTw)
{
    return "{\\pict\\" + QByteArray(kind) + "\\picwgoal" + QByteArray::number(widthTw) +
           "\\pichgoal" + QByteArray::number(heightTw) + "\r\n" + bytes.toHex() + "}";
}

// Pages of scanned paper, one picture a page.
inline QByteArray ScannedPages(int pages)
{
    QByteArray rtf = "{\\rtf1\\ansi ";
    for (int i = 0; i < pages; ++i)
        rtf += "\\pard\\qc " + Picture(ScannedPageJpeg(i), "jpegblip", 9000, 12730) + "\\par\r\n";
    return rtf + "}";
}

// The words a conclusion's sentences and table carry: a person, a state and
// three indices (a template's placeholders in their place).
struct ConclusionWords {
    QByteArray name = "Ivanov", state = "eustress", sdnn = "42.5", rmssd = "31.0", rrMin = "0.612";
};

// A conclusion in the form Word saves it: per page a heading, eight justified
// paragraphs of Cyrillic text and a table of six rows; the pictures (charts of
// that size in px) spread over the pages.
inline QByteArray Conclusion(int pages, int pictures, int chartWidth = 700, int chartHeight = 300,
                             const ConclusionWords& words = {})
{
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\froman\\fcharset204 Times "
                     "New Roman;}{\\f1\\fswiss\\fcharset204 Arial;}}{\\colortbl;\\red0\\green0"
                     "\\blue0;\\red192\\green0\\blue0;}\\viewkind4\\uc1\r\n";
    const QByteArray sentence =
        "\\'d1\\'ee\\'f1\\'f2\\'ee\\'ff\\'ed\\'e8\\'e5 \\'e2\\'e5\\'e3\\'e5\\'f2\\'e0\\'f2\\'e8"
        "\\'e2\\'ed\\'ee\\'e9 \\'f0\\'e5\\'e3\\'f3\\'eb\\'ff\\'f6\\'e8\\'e8 {\\b " +
        words.name +
        "} \\'f5\\'e0\\'f0\\'e0\\'ea\\'f2\\'e5\\'f0\\'e8\\'e7\\'f3\\'e5\\'f2\\'f1\\'ff {\\i\\cf2 " +
        words.state + "}, SDNN " + words.sdnn + " ms, RMSSD " + words.rmssd + " ms. ";
    int picture = 0;
    for (int page = 0; page < pages; ++page) {
        rtf += "\\pard\\qc\\sb240\\sa120\\b\\f1\\fs28 \\'d0\\'e0\\'e7\\'e4\\'e5\\'eb " +
               QByteArray::number(page + 1) + "\\b0\\f0\\fs24\\par\r\n";
        for (int para = 0; para < 8; ++para) {
            rtf += "\\pard\\qj\\fi567\\sa120\\sl276\\slmult1 ";
            for (int s = 0; s < 4; ++s)
                rtf += sentence;
            rtf += "\\par\r\n";
        }
        rtf += "\\trowd\\trgaph108\\clbrdrt\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10\\cellx3000"
               "\\clbrdrt\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10\\cellx6000\r\n";
        for (int row = 0; row < 6; ++row)
            rtf += "\\pard\\intbl \\'cf\\'ee\\'ea\\'e0\\'e7\\'e0\\'f2\\'e5\\'eb\\'fc " +
                   QByteArray::number(row) + "\\cell " + words.rrMin + "\\cell\\row\r\n";
        if (picture < pictures && page % std::max(1, pages / pictures) == 0) {
            rtf += "\\pard\\qc {\\*\\shppict" +
                   Picture(Encoded(ChartImage(picture, chartWidth, chartHeight), "PNG"),
                           "pngblip", 10500, 10500 * chartHeight / chartWidth) +
                   "}\\par\r\n";
            ++picture;
        }
    }
    return rtf + "}";
}

// Tables of eight columns, the way a practitioner lists measurements: of 40
// rows each, or one table when not continued.
inline QByteArray MeasurementTables(int rows, bool continued = true)
{
    QByteArray def = "\\trowd\\trgaph108";
    for (int c = 0; c < 8; ++c)
        def += "\\clbrdrt\\brdrs\\clbrdrb\\brdrs\\cellx" + QByteArray::number((c + 1) * 1200);
    QByteArray rtf = "{\\rtf1\\ansi ";
    for (int r = 0; r < rows; ++r) {
        rtf += def + "\\pard\\intbl ";
        for (int c = 0; c < 8; ++c)
            rtf += "RR " + QByteArray::number(r * 8 + c) + " ms\\cell ";
        rtf += "\\row\r\n";
        if (continued && r % 40 == 39)
            rtf += "\\pard Table continued.\\par\r\n";
    }
    return rtf + "\\pard\\par}";
}

// Pages of plain paragraphs.
inline QByteArray TextPages(int pages)
{
    QByteArray rtf = "{\\rtf1\\ansi ";
    for (int p = 0; p < pages * 8; ++p)
        rtf += "\\pard\\qj\\fi567 The patient's heart rhythm was recorded at rest and during the "
               "breathing test; the variability indices are within the norms for the age, and "
               "no arrhythmia was seen in the whole of the recording.\\par\r\n";
    return rtf + "}";
}

// One paragraph of that many words, as text pasted from another program.
inline QByteArray LongParagraph(int words)
{
    QByteArray rtf = "{\\rtf1\\ansi\\pard ";
    for (int i = 0; i < words; ++i)
        rtf += "word" + QByteArray::number(i % 1000) + ' ';
    return rtf + "\\par}";
}

} // namespace pulvex::test
