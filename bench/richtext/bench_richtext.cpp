// Reading, filling and writing a conclusion: 20 pages of formatted Cyrillic text,
// a table of indices and 10 chart pictures (--quick: 2 pages, 2 pictures).
// Prints the median of several runs; the budget is 100 ms for each step.
// Then the heavy shapes, each against a plain document of the same content:
// 2,000 list items, a 100,000-entry colour table, a 64-column table of 2,000
// rows (--quick: a tenth), the goal at most 10x the plain one, and the
// documents too large to lay out, refused in well under a second. The layout
// helper has its own bench, bench_layout_guard.
#include "platform/richtext/RtfPlaceholders.h"
#include "platform/richtext/RtfReader.h"
#include "platform/richtext/RtfWriter.h"
#include "tests/platform/richtext/HeavyRtf.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTextDocument>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace pulvex;

namespace {

QImage Chart(int seed)
{
    QImage image(700, 300, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(0xC0, 0xC0, 0xC0));
    for (int x = 0; x < 700; x += 50)
        p.drawLine(x, 0, x, 300);
    p.setPen(QPen(QColor(0x20, 0x40, 0xC0), 2));
    QPointF last(0, 150);
    for (int x = 1; x < 700; x += 2) {
        const QPointF next(x, 150 + 100 * std::sin((x + seed * 37) / 23.0) * std::cos(x / 97.0));
        p.drawLine(last, next);
        last = next;
    }
    return image;
}

QByteArray Png(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A conclusion in the form Word saves it.
QByteArray Conclusion(int pages, int pictures)
{
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\froman\\fcharset204 Times "
                     "New Roman;}{\\f1\\fswiss\\fcharset204 Arial;}}{\\colortbl;\\red0\\green0"
                     "\\blue0;\\red192\\green0\\blue0;}\\viewkind4\\uc1\r\n";
    const QByteArray sentence =
        "\\'d1\\'ee\\'f1\\'f2\\'ee\\'ff\\'ed\\'e8\\'e5 \\'e2\\'e5\\'e3\\'e5\\'f2\\'e0\\'f2\\'e8"
        "\\'e2\\'ed\\'ee\\'e9 \\'f0\\'e5\\'e3\\'f3\\'eb\\'ff\\'f6\\'e8\\'e8 {\\b $NAME$} "
        "\\'f5\\'e0\\'f0\\'e0\\'ea\\'f2\\'e5\\'f0\\'e8\\'e7\\'f3\\'e5\\'f2\\'f1\\'ff "
        "{\\i\\cf2 $CONCLUSION_IN$}, SDNN $SDNN$ ms, RMSSD $RMSSD$ ms. ";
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
                   QByteArray::number(row) + "\\cell $RR_MIN$\\cell\\row\r\n";
        if (picture < pictures && page % std::max(1, pages / pictures) == 0) {
            rtf += "\\pard\\qc {\\*\\shppict{\\pict\\picw700\\pich300\\picwgoal10500"
                   "\\pichgoal4500\\pngblip\r\n" +
                   Png(Chart(picture)).toHex() + "}}\\par\r\n";
            ++picture;
        }
    }
    return rtf + "}";
}

double MedianMs(int runs, const std::function<void()>& step)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        step();
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const bool quick = app.arguments().contains("--quick");
    const int pages = quick ? 2 : 20;
    const int pictures = quick ? 2 : 10;
    const int runs = quick ? 1 : 9;

    const QByteArray rtf = Conclusion(pages, pictures);
    QTextDocument doc;
    const double readMs = MedianMs(runs, [&] { ReadRtf(rtf, &doc); });
    QByteArray out;
    const double writeMs = MedianMs(runs, [&] { out = WriteRtf(doc); });

    // The statistics conclusion: the template filled with values and two fresh
    // charts, then saved, which encodes the charts as PNG.
    const QImage rr = Chart(100), spectrum = Chart(200);
    const QList<PlaceholderValue> values = {{"$NAME$", "Иванов", {}},
                                            {"$SDNN$", "42.5", {}},
                                            {"$RMSSD$", "31.0", {}},
                                            {"$RR_MIN$", "0.612", {}},
                                            {"$CONCLUSION_IN$", "состояние эустресса", {}},
                                            {"$CHART_RR$", {}, rr},
                                            {"$CHART_SPECTRUM$", {}, spectrum}};
    int replaced = 0;
    const double fillMs = MedianMs(runs, [&] {
        ReadRtf(rtf, &doc);
        replaced = FillPlaceholders(&doc, values);
    });
    QTextDocument charts;
    ReadRtf("{\\rtf1 $CHART_RR$ $CHART_SPECTRUM$ $CHART_RR$}", &charts);
    FillPlaceholders(&charts, values);
    const double chartsMs = MedianMs(runs, [&] { WriteRtf(charts); });

    std::printf("conclusion: %d pages, %d pictures, %lld KB RTF, %d characters\n", pages, pictures,
                static_cast<long long>(rtf.size() / 1024), doc.characterCount());
    std::printf("read   %7.2f ms\n", readMs);
    std::printf("write  %7.2f ms (%lld KB)\n", writeMs, static_cast<long long>(out.size() / 1024));
    std::printf("read + fill %d placeholders %7.2f ms\n", replaced, fillMs);
    std::printf("write 3 fresh 700x300 charts as PNG %7.2f ms\n", chartsMs);
    bool ok = readMs < 100 && writeMs < 100;
    std::printf("%s (budget 100 ms each)\n", ok ? "within budget" : "OVER BUDGET");

    const int scale = quick ? 10 : 1;
    const int heavyRuns = quick ? 1 : 3;
    const struct {
        const char* what;
        QByteArray shape, plain;
    } heavy[] = {
        {"2,000 list items", test::ListItems(2000 / scale), test::ItemsWithoutList(2000 / scale)},
        {"100,000 colours", test::ColorTable(100000 / scale), test::SkippedTable(100000 / scale)},
        {"64x2,000 table", test::TableRows(2000 / scale), test::TableText(2000 / scale)},
    };
    for (const auto& h : heavy) {
        QTextDocument d;
        const double shapeMs = MedianMs(heavyRuns, [&] { ReadRtf(h.shape, &d); });
        const double plainMs = MedianMs(heavyRuns, [&] { ReadRtf(h.plain, &d); });
        const double ratio = shapeMs / std::max(plainMs, 0.01);
        std::printf("%-18s %6lld KB %9.2f ms, plain %8.2f ms: %5.1fx (goal 10x)\n", h.what,
                    static_cast<long long>(h.shape.size() / 1024), shapeMs, plainMs, ratio);
        ok = ok && ratio <= 10;
    }
    const struct {
        const char* what;
        QByteArray rtf;
    } refused[] = {
        {"10,000 spaced paragraphs", test::SpacedParagraphs(10000)},
        {"450 pictures of 20,000 px", test::TallPictures(450)},
        {"600,000 plain lines", test::PlainLines(600000)},
        {"a list of 10,001 items", test::ListItems(10001)},
        {"1,000 rows of merged cells", test::MergedRows(1000)},
    };
    for (const auto& r : refused) {
        QTextDocument d;
        bool read = true;
        const double ms = MedianMs(heavyRuns, [&] { read = ReadRtf(r.rtf, &d); });
        std::printf("%-26s %6lld KB refused in %7.2f ms\n", r.what,
                    static_cast<long long>(r.rtf.size() / 1024), ms);
        ok = ok && !read && ms < 1000;
    }

    return ok || quick ? 0 : 1;
}
