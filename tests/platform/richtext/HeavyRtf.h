#pragma once
// Documents of shapes that once froze the reader or Qt's layout, made at any
// size; shared by the tests and the bench.
#include <QBuffer>
#include <QByteArray>
#include <QImage>

namespace pulvex::test {

// Paragraphs each spaced by the largest gap a file may ask for.
inline QByteArray SpacedParagraphs(int n)
{
    QByteArray rtf = "{\\rtf1\\ansi ";
    for (int i = 0; i < n; ++i)
        rtf += "\\pard\\sb31680 x\\par\n";
    return rtf + "}";
}

inline QByteArray OnePixelPng()
{
    QImage image(1, 1, QImage::Format_RGB32);
    image.fill(Qt::white);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png.toHex();
}

// Pictures of one pixel stretched to 20,000 px high, one to a paragraph.
inline QByteArray TallPictures(int n)
{
    const QByteArray png = OnePixelPng();
    QByteArray rtf = "{\\rtf1\\ansi ";
    for (int i = 0; i < n; ++i)
        rtf += "{\\pict\\pngblip\\picwgoal150\\pichgoal300000 " + png + "}\\par\n";
    return rtf + "}";
}

// Pictures 1 px wide and 20,000 px high in one paragraph, each on a line of its
// own: ended by a line break, or squeezed by the widest margins, which the
// paragraph gives after its content.
inline QByteArray NarrowPictures(int n, bool squeezed)
{
    const QByteArray png = OnePixelPng();
    QByteArray rtf = "{\\rtf1\\ansi\\pard ";
    for (int i = 0; i < n; ++i)
        rtf += "{\\pict\\pngblip\\picwgoal15\\pichgoal300000 " + png + "}" +
               (squeezed ? "\n" : "\\line\n");
    return rtf + (squeezed ? "\\li31680\\ri31680" : "") + "\\par}";
}

// One word of n letters.
inline QByteArray LongWord(int n)
{
    return "{\\rtf1\\ansi " + QByteArray(n, 'x') + "\\par}";
}

// Rows that fill one of the 63 cells their definition declares.
inline QByteArray ShortRows(int rows)
{
    QByteArray rtf = "{\\rtf1\\ansi \\trowd";
    for (int c = 0; c < 63; ++c)
        rtf += "\\cellx" + QByteArray::number((c + 1) * 150);
    for (int r = 0; r < rows; ++r)
        rtf += "\\intbl x\\cell\\row\n";
    return rtf + "\\pard\\par}";
}

// One paragraph of n tabs, with 64 right-aligned tab stops.
inline QByteArray RightTabs(int n)
{
    QByteArray rtf = "{\\rtf1\\ansi\\pard";
    for (int t = 0; t < 64; ++t)
        rtf += "\\tqr\\tx" + QByteArray::number((t + 1) * 150);
    rtf += ' ';
    for (int i = 0; i < n; ++i)
        rtf += "x\\tab ";
    return rtf + "\\par}";
}

inline QByteArray PlainLines(int n)
{
    QByteArray rtf = "{\\rtf1\\ansi ";
    for (int i = 0; i < n; ++i)
        rtf += "line\\par\n";
    return rtf + "}";
}

inline const QByteArray kItemText = "an item of the list, as Word writes it";

// Bullet items the way Word writes them (\ls with \listtext).
inline QByteArray ListItems(int n)
{
    QByteArray rtf = "{\\rtf1\\ansi ";
    for (int i = 0; i < n; ++i)
        rtf += "{\\listtext\\'b7\\tab}\\pard\\ls1\\ilvl0 " + kItemText + "\\par\n";
    return rtf + "}";
}

// The same paragraphs without the list.
inline QByteArray ItemsWithoutList(int n)
{
    QByteArray rtf = "{\\rtf1\\ansi ";
    for (int i = 0; i < n; ++i)
        rtf += "{\\*\\listtext\\'b7\\tab}\\pard " + kItemText + "\\par\n";
    return rtf + "}";
}

inline QByteArray ColorTable(int n)
{
    QByteArray rtf = "{\\rtf1\\ansi{\\colortbl;";
    for (int i = 0; i < n; ++i)
        rtf += "\\red1\\green2\\blue3;";
    return rtf + "}{\\cf1 text}\\par}";
}

// The same bytes in a group a reader skips.
inline QByteArray SkippedTable(int n)
{
    QByteArray rtf = "{\\rtf1\\ansi{\\*\\colours;";
    for (int i = 0; i < n; ++i)
        rtf += "\\red1\\green2\\blue3;";
    return rtf + "}{\\cf1 text}\\par}";
}

inline constexpr int kTableColumns = 64;

// A table of 64 columns (one past Word's limit), "ab" in every cell.
inline QByteArray TableRows(int rows)
{
    QByteArray def = "\\trowd";
    for (int c = 0; c < kTableColumns; ++c)
        def += "\\cellx" + QByteArray::number((c + 1) * 150);
    QByteArray rtf = "{\\rtf1\\ansi ";
    for (int r = 0; r < rows; ++r) {
        rtf += def + "\\pard\\intbl ";
        for (int c = 0; c < kTableColumns; ++c)
            rtf += "ab\\cell ";
        rtf += "\\row\n";
    }
    return rtf + "\\pard\\par}";
}

// Rows of 63 cells, each row one merged cell.
inline QByteArray MergedRows(int rows)
{
    QByteArray def = "\\trowd\\clmgf\\cellx150";
    for (int c = 1; c < 63; ++c)
        def += "\\clmrg\\cellx" + QByteArray::number((c + 1) * 150);
    QByteArray rtf = "{\\rtf1\\ansi ";
    for (int r = 0; r < rows; ++r) {
        rtf += def + "\\pard\\intbl ab\\cell ";
        for (int c = 1; c < 63; ++c)
            rtf += "\\cell ";
        rtf += "\\row\n";
    }
    return rtf + "\\pard\\par}";
}

// The same text, a row to a paragraph.
inline QByteArray TableText(int rows)
{
    QByteArray rtf = "{\\rtf1\\ansi ";
    for (int r = 0; r < rows; ++r) {
        rtf += "\\pard ";
        for (int c = 0; c < kTableColumns; ++c)
            rtf += "ab ";
        rtf += "\\par\n";
    }
    return rtf + "}";
}

} // namespace pulvex::test
