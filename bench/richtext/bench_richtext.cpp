// Reading, filling and writing a conclusion: 20 pages of formatted Cyrillic text,
// a table of indices and 10 chart pictures (--quick: 2 pages, 2 pictures).
// Prints the median of several runs; the budget is 100 ms for each step.
// Then the heavy shapes, each against a plain document of the same content:
// 2,000 list items, a 100,000-entry colour table, a 64-column table of 2,000
// rows (--quick: a tenth), the goal at most 10x the plain one, and the
// documents too large to lay out, refused in well under a second. The layout
// helper has its own bench, bench_layout_guard.
#include "bench/richtext/BenchMedian.h"
#include "platform/richtext/RtfPlaceholders.h"
#include "platform/richtext/RtfReader.h"
#include "platform/richtext/RtfWriter.h"
#include "tests/platform/richtext/HeavyRtf.h"
#include "tests/platform/richtext/OrdinaryRtf.h"

#include <QApplication>
#include <QImage>
#include <QTextDocument>

#include <algorithm>
#include <cstdio>

using namespace pulvex;
using bench::MedianMs;

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const bool quick = app.arguments().contains("--quick");
    const int pages = quick ? 2 : 20;
    const int pictures = quick ? 2 : 10;
    const int runs = quick ? 1 : 9;

    // A template: the values and charts as placeholders.
    const QByteArray rtf =
        test::Conclusion(pages, pictures, 700, 300,
                         {"$NAME$", "$CONCLUSION_IN$", "$SDNN$", "$RMSSD$", "$RR_MIN$"});
    QTextDocument doc;
    const double readMs = MedianMs(runs, [&] { ReadRtf(rtf, &doc); });
    QByteArray out;
    const double writeMs = MedianMs(runs, [&] { out = WriteRtf(doc); });

    // The statistics conclusion: the template filled with values and two fresh
    // charts, then saved, which encodes the charts as PNG.
    const QImage rr = test::ChartImage(100), spectrum = test::ChartImage(200);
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
