#include "acquisition/analysis/RRIndices.h"
#include "plots/SignalPlot.h"
#include "review/analysis/AnalysisDisplays.h"
#include "review/analysis/ChartLook.h"
#include "review/analysis/FrequencyCharts.h"
#include "review/analysis/HistogramChart.h"
#include "review/analysis/IntervalogramCharts.h"
#include "review/analysis/ScattergramChart.h"
#include "review/analysis/StatisticsTableView.h"
#include "shell/options/Options.h"
#include "tests/review/analysis/BeatFixtures.h"

#include <QApplication>
#include <QChart>
#include <QDir>
#include <QFontMetricsF>
#include <QImage>
#include <QMouseEvent>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QValueAxis>

#include <cmath>
#include <functional>

#include <gtest/gtest.h>

using namespace pulvex;

namespace {

QString GrabPath(const char* name)
{
    const QString dir = QStringLiteral(PULVEX_BINARY_DIR "/grabs");
    QDir().mkpath(dir);
    return dir + QStringLiteral("/review_analysis_") + QLatin1String(name) + QStringLiteral(".png");
}

// Share of pixels that are not white: a chart that drew nothing stays near zero.
double InkShare(const QImage& image)
{
    const QImage img = image.convertToFormat(QImage::Format_RGB32);
    qint64 ink = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, y) != qRgb(255, 255, 255))
                ++ink;
    return double(ink) / double(img.width() * img.height());
}

QImage Grab(QWidget* w, QSize size, const char* name)
{
    w->resize(size);
    w->show();
    QApplication::processEvents();
    const QImage image = w->grab().toImage();
    image.save(GrabPath(name));
    return image;
}

class AnalysisWidgets : public ::testing::Test {
protected:
    void SetUp() override { DecimalSeparator = u','; }
    void TearDown() override { DecimalSeparator = u'.'; }
};

} // namespace

TEST_F(AnalysisWidgets, FiveMinuteSeanceFillsEveryDisplay)
{
    RRList beats = pulvex::testing::FiveMinuteSeance();
    TAnalysisDisplays displays;
    SignalPlot chart3; // the view's intervalogram chart, which the view fills itself
    chart3.setValueRange(300, 1400);
    displays.AttachIntervalogramTips(&chart3);
    displays.ApplyIntervalogramLimits(300, 1400);

    // The view's analysis, then the one call its refresh makes.
    const TIntervalogramData ivg = FillIntervalogram(beats);
    TRRIndices ind;
    std::string text;
    CalcRRIndices(beats, ind, text);
    ASSERT_TRUE(text.empty()) << text;
    ShowIntervalogram(chart3, ivg, true);
    displays.ShowAnalysis(beats, ivg, ind);

    // The missed beat makes a doubled interval and the one after it suspicious.
    EXPECT_TRUE(displays.InvalidRR());
    EXPECT_TRUE(beats[120].IsYellow);
    EXPECT_EQ(chart3.pointCount(), beats.size() - 1);
    EXPECT_EQ(chart3.visibleStart(), 1);
    EXPECT_EQ(chart3.visibleEnd(), double(beats.size()));
    EXPECT_EQ(chart3.valueBottom(), 300);
    EXPECT_GT(displays.Chart5()->PointCount(), 300);
    EXPECT_EQ(displays.Chart4()->RunCount(), 5);
    EXPECT_EQ(displays.Chart2()->SliceCount(), 3);
    EXPECT_EQ(displays.Chart6()->SliceCount(), 2);
    EXPECT_GT(displays.Chart7()->BarCount(), 3);
    EXPECT_TRUE(displays.rvStat2()->TableHtml().contains(QStringLiteral("RRNN, мс")));

    QWidget firstTab;
    auto* layout = new QVBoxLayout(&firstTab);
    layout->addWidget(&chart3);
    chart3.setTitle(QStringLiteral("Кардиоинтервалограмма"));
    EXPECT_GT(InkShare(Grab(&firstTab, {900, 260}, "intervalogram")), 0.05);

    // The marks tip follows the point under the mouse.
    const QPointF at(chart3.xToPixel(5.2), chart3.plotRect().center().y());
    QMouseEvent move(QEvent::MouseMove, at, chart3.mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(&chart3, &move);
    EXPECT_EQ(displays.IntervalogramTip(),
              QStringLiteral("№ 5\nRR=%1 мс").arg(qRound(beats[5].Rtime - beats[4].Rtime)));
    ASSERT_EQ(chart3.cursors().size(), 1u);
    EXPECT_NEAR(chart3.cursors()[0].x, 5.2, 0.01);
    layout->removeWidget(&chart3);
    chart3.setParent(nullptr);

    EXPECT_GT(InkShare(Grab(displays.ScattergramChart(), {260, 260}, "scattergram")), 0.05);
    EXPECT_GT(InkShare(Grab(displays.SpectrumPage(), {1000, 520}, "spectrum")), 0.1);
    EXPECT_GT(InkShare(Grab(displays.HistogramPage(), {1000, 520}, "histogram")), 0.1);

    const QImage rr = displays.RRPicture({640, 300});
    rr.save(GrabPath("rr_copy"));
    EXPECT_EQ(rr.size(), QSize(640, 300));
    EXPECT_GT(InkShare(rr), 0.03);
    const QImage spectrum = displays.SpectrumPicture({640, 300});
    spectrum.save(GrabPath("spectrum_copy"));
    EXPECT_GT(InkShare(spectrum), 0.03);
}

TEST_F(AnalysisWidgets, ClearAndShortListsLeaveEmptyDisplays)
{
    TAnalysisDisplays displays;
    RRList beats = pulvex::testing::BeatsAt({1000, 1800});
    TRRIndices ind;
    std::string text;
    CalcRRIndices(beats, ind, text);
    displays.ShowAnalysis(beats, FillIntervalogram(beats), ind);
    EXPECT_FALSE(text.empty()); // too few intervals: the record stays zero
    EXPECT_EQ(displays.RRCopy()->pointCount(), 1u);
    EXPECT_EQ(displays.Chart5()->PointCount(), 0);
    EXPECT_EQ(displays.Chart4()->RunCount(), 0);
    EXPECT_EQ(displays.Chart2()->SliceCount(), 0);
    EXPECT_EQ(displays.Chart7()->BarCount(), 0);

    RRList full = pulvex::testing::FiveMinuteSeance();
    CalcRRIndices(full, ind, text);
    displays.ShowAnalysis(full, FillIntervalogram(full), ind);
    EXPECT_TRUE(displays.InvalidRR());
    displays.Clear();
    EXPECT_EQ(displays.RRCopy()->pointCount(), 0u);
    EXPECT_FALSE(displays.InvalidRR());
    EXPECT_EQ(displays.Chart5()->PointCount(), 0);
    EXPECT_EQ(displays.Chart4()->RunCount(), 0);
    EXPECT_EQ(displays.Chart6()->SliceCount(), 0);
    EXPECT_EQ(displays.Chart7()->BarCount(), 0);
    EXPECT_TRUE(displays.rvStat2()->TableHtml().isEmpty());
}

// A narrow scattergram keeps readable axis labels: the tick step widens until
// every label has twice the room of "0.0"; given room, it stays at 0.2 s.
TEST_F(AnalysisWidgets, NarrowScattergramKeepsItsAxisLabelsReadable)
{
    for (const int width : {170, 240, 600}) {
        TScattergramChart chart;
        Grab(&chart, QSize(width, 300), "scattergram_narrow");
        const auto axes = chart.chart()->axes(Qt::Horizontal);
        ASSERT_EQ(axes.size(), 1);
        const auto* axis = qobject_cast<QValueAxis*>(axes.front());
        const double labels = std::floor((axis->max() - axis->min()) / axis->tickInterval()) + 1;
        const double room = chart.chart()->plotArea().width() / labels;
        EXPECT_GE(room, 2 * QFontMetricsF(axis->labelsFont()).horizontalAdvance("0.0")) << width;
        if (width == 600) {
            EXPECT_DOUBLE_EQ(axis->tickInterval(), 0.2);
        }
    }
}

// The scattergram paints its own points: squares of 2 x 2 pixels in the point colour,
// where the axes put them, and nothing for a point outside the limits.
TEST_F(AnalysisWidgets, ScattergramPaintsPointsInsideTheLimits)
{
    struct Case {
        QPointF point; // s
        double lowMs, highMs;
        bool shown;
    };
    const Case cases[] = {
        {{0.8, 0.9}, 300, 1700, true},   {{1.0, 1.0}, 300, 1700, true},
        {{1.69, 0.31}, 300, 1700, true}, {{2.0, 1.0}, 300, 1700, false},
        {{0.5, 0.5}, 600, 1200, false},  {{0.7, 1.1}, 600, 1200, true},
    };
    TScattergramChart chart;
    const QRgb blue = TScattergramChart::PointColor().rgb();
    EXPECT_EQ(TScattergramChart::PointColor(), QColor(0, 0, 160));
    for (const Case& c : cases) {
        chart.ApplyLimits(c.lowMs, c.highMs);
        chart.SetPoints({c.point});
        EXPECT_EQ(chart.PointCount(), 1);
        const QImage image = Grab(&chart, QSize(320, 320), "scattergram_point")
                                 .convertToFormat(QImage::Format_RGB32);
        // The plot area in the grab's pixels: the view's frame lies around the scene.
        const QRectF area = chart.chart()->plotArea().translated(QPointF(chart.viewport()->pos()));
        int count = 0;
        double sx = 0, sy = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) == blue) {
                    ++count;
                    sx += x + 0.5;
                    sy += y + 0.5;
                }
        const QString what = QStringLiteral("(%1, %2) in %3..%4 ms")
                                 .arg(c.point.x())
                                 .arg(c.point.y())
                                 .arg(c.lowMs)
                                 .arg(c.highMs);
        if (!c.shown) {
            EXPECT_EQ(count, 0) << what.toStdString();
            continue;
        }
        ASSERT_EQ(count, 4) << what.toStdString();
        const double lo = c.lowMs / 1000, hi = c.highMs / 1000;
        EXPECT_NEAR(sx / count, area.left() + (c.point.x() - lo) / (hi - lo) * area.width(), 1.5)
            << what.toStdString();
        EXPECT_NEAR(sy / count, area.bottom() - (c.point.y() - lo) / (hi - lo) * area.height(), 1.5)
            << what.toStdString();
    }
    chart.Clear();
    EXPECT_EQ(chart.PointCount(), 0);
}

// The charts of hidden tabs wait for their first show to lay out their title, axes
// and legend (start-up would pay for it, and again at their real size); shown, they
// are laid out at the size they are given.
TEST_F(AnalysisWidgets, HiddenChartsAreLaidOutWhenFirstShown)
{
    struct Case {
        const char* name;
        std::function<QChartView*()> make;
    };
    const Case cases[] = {
        {"scattergram", [] { return new TScattergramChart; }},
        {"spectrum", [] { return new TSpectrumChart(TSpectrumChart::Style::Area, "t", "l", "b"); }},
        {"pie", [] { return new TSpectrumPieChart("t"); }},
        {"histogram", [] { return new THistogramChart; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTabWidget tabs;
        tabs.addTab(new QWidget, QStringLiteral("first"));
        QChartView* view = c.make();
        tabs.addTab(view, QStringLiteral("second"));
        tabs.resize(500, 400);
        tabs.show();
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
        EXPECT_TRUE(view->chart()->plotArea().isEmpty());

        tabs.setCurrentWidget(view);
        QApplication::processEvents();
        const QRectF area = view->chart()->plotArea();
        EXPECT_FALSE(area.isEmpty());
        EXPECT_TRUE(QRectF(QPointF(), view->viewport()->size()).contains(area));
        EXPECT_GT(area.width(), view->viewport()->width() / 3);
    }
}

// The theme's background, a gradient of one colour, is filled as that colour: the same
// picture, without the thread pool that a gradient's fill is split across.
TEST_F(AnalysisWidgets, ABackgroundOfOneColourIsFilledAsThatColour)
{
    TSpectrumChart chart(TSpectrumChart::Style::Line, "Спектр", "Мощность, мс2", "Частота, Гц");
    EXPECT_EQ(chart.chart()->backgroundBrush().style(), Qt::SolidPattern);
    const QImage solid = RenderWidgetPicture(&chart, {640, 240}, 2);
    chart.chart()->setBackgroundBrush(QChart().backgroundBrush()); // the theme's own
    ASSERT_NE(chart.chart()->backgroundBrush().gradient(), nullptr);
    EXPECT_TRUE(RenderWidgetPicture(&chart, {640, 240}, 2) == solid);
}

// A chart given new data keeps its series when their number stays and draws what a chart
// given only that data draws; with another number of runs it builds them anew.
TEST_F(AnalysisWidgets, ASpectrumTakesNewDataInPlaceAndDrawsAsAFreshChart)
{
    auto data = [](int runs, double scale) {
        TSpectrumData d;
        for (int r = 0; r < runs; ++r) {
            TSpectrumRun run;
            run.Color = uint32_t(0x203040 * (r + 1)) & 0xffffff;
            for (int k = 0; k <= 20; ++k) {
                const double f = 0.02 * r + 0.001 * k;
                run.Points.emplace_back(f, scale * (1000 + 800 * std::sin(k * 0.7 + r)));
            }
            d.Runs.push_back(run);
        }
        d.AxisMax = 2000 * scale;
        return d;
    };
    const TSpectrumData steps[] = {data(3, 1), data(3, 1.5), data(2, 0.7), data(4, 1.2),
                                   data(4, 0.9)};
    for (const auto style : {TSpectrumChart::Style::Area, TSpectrumChart::Style::Line}) {
        TSpectrumChart chart(style, "t", "l", "b");
        for (size_t i = 0; i < std::size(steps); ++i) {
            SCOPED_TRACE(::testing::Message() << "style " << int(style) << ", step " << i);
            const QList<QAbstractSeries*> before = chart.chart()->series();
            chart.SetData(steps[i]);
            EXPECT_EQ(chart.RunCount(), int(steps[i].Runs.size()));
            if (before.size() == qsizetype(steps[i].Runs.size())) {
                EXPECT_EQ(chart.chart()->series(), before);
            }
            TSpectrumChart fresh(style, "t", "l", "b");
            fresh.SetData(steps[i]);
            EXPECT_TRUE(RenderWidgetPicture(&chart, {640, 240}, 2) ==
                        RenderWidgetPicture(&fresh, {640, 240}, 2));
        }
    }
}
