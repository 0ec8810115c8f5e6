#include "plots/AreaFill.h"
#include "plots/BarPlot.h"
#include "plots/SignalPlot.h"
#include "plots/WideLines.h"
#include "plots/WidePolyline.h"
#include "tests/plots/SyntheticEcg.h"

#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QPainter>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

#include <functional>
#include <random>

#include <gtest/gtest.h>

using namespace pulvex;

namespace {

void SendMouse(QWidget* w, QEvent::Type type, QPointF pos, Qt::MouseButton button,
               Qt::MouseButtons buttons)
{
    QMouseEvent e(type, pos, w->mapToGlobal(pos), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

void Drag(QWidget* w, QPointF from, QPointF to)
{
    SendMouse(w, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    SendMouse(w, QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton);
    SendMouse(w, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    SendMouse(w, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

std::vector<float> Ramp(int n, double dt)
{
    std::vector<float> pairs;
    for (int i = 0; i < n; ++i) {
        pairs.push_back(float(i * dt));
        pairs.push_back(float(i));
    }
    return pairs;
}

QString GrabPath(const char* name)
{
    const QString dir = QStringLiteral(PULVEX_BINARY_DIR "/grabs");
    QDir().mkpath(dir);
    return dir + QStringLiteral("/plots_") + QLatin1String(name) + QStringLiteral(".png");
}

PlotMarker Beat(double t, const QString& label = {}, QColor bg = {})
{
    PlotMarker m;
    m.time = t;
    m.label = label;
    m.labelBackground = bg;
    return m;
}

// A picture of twice (or other times) the pixels with a light grid, as a chart picture starts,
// and the painter that draws on it, moved by shift and clipped to plot.
struct GridPicture {
    QImage image;
    QPainter p;
    GridPicture(QSize size, qreal ratio, QPointF shift, const QRectF& plot)
        : image(size * ratio, QImage::Format_ARGB32_Premultiplied)
    {
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::white);
        p.begin(&image);
        p.setPen(QPen(QColor(220, 220, 220), 0));
        for (int gy = 30; gy < 220; gy += 40)
            p.drawLine(QPointF(0, gy + 0.5), QPointF(640, gy + 0.5));
        p.translate(shift);
        p.setClipRect(plot);
    }
    QImage done()
    {
        p.end();
        return image;
    }
};

// An intervalogram across plot: intervals from 800 ms stepping at random by about swing
// (every fifth as long as the one before), kept within [low, high], the axis showing range
// ms from 300 up; every third point on a quarter pixel, where rounding ties.
QPolygonF RandomIntervalogram(const QRectF& plot, int points, double swing, unsigned seed,
                              double low, double high, double range)
{
    std::mt19937 random(seed);
    std::normal_distribution<double> step(0, swing);
    QPolygonF curve;
    double v = 800;
    for (int i = 0; i < points; ++i) {
        if (i % 5 != 4)
            v = std::clamp(v + step(random), low, high);
        double y = plot.bottom() - (v - 300) / range * plot.height();
        if (i % 3 == 0)
            y = std::round(y * 4) / 4;
        curve << QPointF(plot.left() + i * plot.width() / (points - 1), y);
    }
    return curve;
}

int DifferentPixels(const QImage& a, const QImage& b)
{
    int differ = 0;
    for (int row = 0; row < a.height(); ++row)
        for (int col = 0; col < a.width(); ++col)
            differ += a.pixel(col, row) != b.pixel(col, row);
    return differ;
}

// Draws a picture with reference, then with split (which says whether it split the drawing),
// and expects the very same pixels, and the split when expected is 0 or 1.
void ExpectSamePixels(QSize size, qreal ratio, QPointF shift, const QRectF& plot,
                      const std::function<void(QPainter&)>& reference,
                      const std::function<bool(QPainter&)>& split, int expected)
{
    GridPicture one(size, ratio, shift, plot);
    reference(one.p);
    GridPicture other(size, ratio, shift, plot);
    const bool didSplit = split(other.p);
    if (expected >= 0) {
        EXPECT_EQ(int(didSplit), expected);
    }
    EXPECT_EQ(DifferentPixels(one.done(), other.done()), 0);
}

} // namespace

TEST(PlotWidgets, DraggableLineEmitsValuesAndStaysOnTheAxis)
{
    BarPlot plot;
    plot.resize(400, 300);
    plot.setValueRange(300, 1700);
    PlotHLine line;
    line.value = 800;
    line.draggable = true;
    const int id = plot.addHorizontalLine(line);
    QSignalSpy dragged(&plot, &PlotCanvas::horizontalLineDragged);
    QSignalSpy finished(&plot, &PlotCanvas::horizontalLineDragFinished);
    QSignalSpy pressed(&plot, &PlotCanvas::plotPressed);

    const double x = plot.plotRect().center().x();
    const double y800 = plot.valueToPixel(800), y1000 = plot.valueToPixel(1000);
    Drag(&plot, {x, y800 + 2}, {x, y1000 + 2});
    ASSERT_GE(dragged.count(), 1);
    const double perPixel = 1400 / plot.plotRect().height();
    EXPECT_NEAR(dragged.last().at(1).toDouble(), 1000 - 2 * perPixel, perPixel);
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(finished.last().at(0).toInt(), id);
    EXPECT_DOUBLE_EQ(finished.last().at(1).toDouble(), plot.horizontalLineValue(id));
    EXPECT_EQ(pressed.count(), 0); // the line took the press

    // Dragged past the top: held at the axis maximum.
    Drag(&plot, {x, plot.valueToPixel(plot.horizontalLineValue(id))}, {x, -50});
    EXPECT_DOUBLE_EQ(plot.horizontalLineValue(id), 1700);

    // An inactive line does not move; the press goes to the plot.
    plot.setHorizontalLineDraggable(id, false);
    const int before = dragged.count();
    Drag(&plot, {x, plot.valueToPixel(1700) + 1}, {x, y800});
    EXPECT_EQ(dragged.count(), before);
    EXPECT_DOUBLE_EQ(plot.horizontalLineValue(id), 1700);
    EXPECT_EQ(pressed.count(), 1);
}

TEST(PlotWidgets, MarkerDragStopsOnePixelShortOfNeighbours)
{
    SignalPlot plot;
    plot.resize(600, 300);
    plot.setSeries(Ramp(1001, 0.01)); // 0 .. 10 s
    plot.setVisibleWindow(0, 10);
    plot.setMarkers({Beat(2), Beat(3), Beat(4)});
    plot.setMarkersDraggable(true);
    QSignalSpy moved(&plot, &SignalPlot::markerDragged);
    QSignalSpy done(&plot, &SignalPlot::markerDragFinished);
    const double y = plot.plotRect().center().y();

    Drag(&plot, {plot.xToPixel(3) + 1, y}, {plot.xToPixel(7), y});
    ASSERT_GE(moved.count(), 1);
    ASSERT_EQ(done.count(), 1);
    EXPECT_EQ(done.last().at(0).toInt(), 1);
    const double t = plot.markers()[1].time;
    EXPECT_NEAR(plot.xToPixel(t), plot.xToPixel(4) - 1, 1e-6);
    EXPECT_LT(t, 4.0);

    // The first marker stops at the start of the data, not before it.
    plot.setVisibleWindow(-5, 15);
    Drag(&plot, {plot.xToPixel(2), y}, {plot.plotRect().left() + 2, y});
    EXPECT_DOUBLE_EQ(plot.markers()[0].time, 0.0);

    // A press away from every marker is an ordinary press.
    QSignalSpy pressed(&plot, &PlotCanvas::plotPressed);
    Drag(&plot, {plot.xToPixel(8), y}, {plot.xToPixel(8.5), y});
    EXPECT_EQ(pressed.count(), 1);
}

TEST(PlotWidgets, MouseTimesAreClampedToTheData)
{
    SignalPlot plot;
    plot.resize(600, 300);
    plot.setSeries(Ramp(1001, 0.01));
    plot.setVisibleWindow(-5, 20);
    QSignalSpy clicked(&plot, &PlotCanvas::plotClicked);
    const QRectF r = plot.plotRect();
    QTest::mouseClick(&plot, Qt::LeftButton, {}, QPoint(int(r.left()) + 3, int(r.center().y())));
    QTest::mouseClick(&plot, Qt::RightButton, {}, QPoint(int(r.right()) - 3, int(r.center().y())));
    QTest::mouseClick(&plot, Qt::LeftButton, {}, QPoint(int(plot.xToPixel(5)), int(r.center().y())));
    ASSERT_EQ(clicked.count(), 3);
    EXPECT_DOUBLE_EQ(clicked.at(0).at(0).toDouble(), 0.0);
    EXPECT_DOUBLE_EQ(clicked.at(1).at(0).toDouble(), 10.0);
    EXPECT_EQ(clicked.at(1).at(2).value<Qt::MouseButton>(), Qt::RightButton);
    EXPECT_NEAR(clicked.at(2).at(0).toDouble(), 5.0, 20.0 / r.width());

    plot.setClampMouseToData(false);
    QTest::mouseClick(&plot, Qt::LeftButton, {}, QPoint(int(r.left()) + 3, int(r.center().y())));
    EXPECT_LT(clicked.last().at(0).toDouble(), -4.0);
}

// A sweeping live chart keeps one window of points and its beat marks, and paints
// once for a whole tick of samples.
TEST(PlotWidgets, LiveSeriesKeepsOnlyItsWindow)
{
    SignalPlot plot;
    plot.resize(600, 300);
    plot.setVisibleWindow(0, 5);
    plot.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&plot));
    int paints = 0;
    struct Counter : QObject {
        int* n;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Paint)
                ++*n;
            return false;
        }
    } counter;
    counter.n = &paints;
    plot.installEventFilter(&counter);
    QApplication::processEvents();
    paints = 0;

    size_t most = 0;
    for (int tick = 0; tick < 200; ++tick) { // 20 s of 100 ms ticks at 1000 Hz
        for (int k = 0; k < 100; ++k) {
            const double t = (tick * 100 + k) * 0.001;
            plot.appendPoint(t, float(k));
            if (k == 50) {
                PlotMarker m;
                m.shape = MarkerShape::Dot;
                m.time = t;
                m.value = 50;
                plot.appendMarker(m);
            }
            if (t > plot.visibleEnd())
                plot.setVisibleWindow(plot.visibleEnd(), 5);
        }
        most = std::max(most, plot.pointCount());
        QApplication::processEvents();
    }
    EXPECT_TRUE(plot.isLive());
    EXPECT_LE(most, 5002u);
    EXPECT_GE(plot.view().time(1), plot.visibleStart());
    EXPECT_LE(plot.markers().size(), 50u);
    EXPECT_GE(plot.markers().front().time, plot.visibleStart());
    EXPECT_LE(paints, 200 + 2);
    EXPECT_GE(paints, 100);

    // A recorded series replaces the live one.
    plot.setSeries(Ramp(10, 0.1));
    EXPECT_FALSE(plot.isLive());
    EXPECT_EQ(plot.pointCount(), 10u);
}

TEST(PlotWidgets, BarsFillFromTheLeftAndFollowTheirPolicy)
{
    BarPlot plot;
    plot.setSlotCount(3);
    for (double v : {1.0, 2.0, 3.0})
        plot.appendBar(v);
    EXPECT_EQ(plot.nextSlot(), 3);
    plot.setFullPolicy(BarPlot::FullPolicy::Scroll);
    plot.appendBar(4);
    EXPECT_EQ(plot.barValue(0), 2.0);
    EXPECT_EQ(plot.barValue(2), 4.0);
    plot.setFullPolicy(BarPlot::FullPolicy::Clear);
    plot.appendBar(5);
    EXPECT_EQ(plot.barValue(0), 5.0);
    EXPECT_TRUE(std::isnan(plot.barValue(1)));
    EXPECT_EQ(plot.nextSlot(), 1);
}

// Pictures of every kind of chart, to be looked at.
TEST(PlotWidgets, Grabs)
{
    const double rate = 1000;
    const std::vector<double> beats = testdata::SyntheticBeats(40);
    std::vector<float> ecg(size_t(2 * 40 * rate));
    testdata::FillSyntheticEcg(ecg.data(), ecg.size() / 2, rate, beats);

    { // Results view: recorded ECG, R-peak markers with interval labels, a suspicious span.
        SignalPlot plot;
        plot.resize(1200, 380);
        plot.setTitle(QStringLiteral("ЭКГ"));
        plot.setLeftTitle(QStringLiteral("Амплитуда, мкВ"));
        plot.setBottomTitle(QStringLiteral("Время, мин:сек"));
        plot.setValueRange(-800, 1600);
        plot.setSeries(ecg.data(), ecg.size() / 2);
        plot.setVisibleWindow(10, 10);
        plot.setXTickStep(1);
        PlotHLine zero;
        zero.value = 0;
        zero.color = QColor(150, 150, 150);
        plot.addHorizontalLine(zero);
        std::vector<PlotMarker> markers;
        std::vector<PlotBand> bands;
        for (size_t i = 0; i < beats.size(); ++i) {
            const bool bad = i == 15;
            QString label;
            if (i + 1 < beats.size())
                label = QStringLiteral("%1 (%2 мс)").arg(i + 1).arg(qRound((beats[i + 1] - beats[i]) * 1000));
            markers.push_back(Beat(beats[i], label, bad ? QColor(255, 191, 191) : QColor(255, 255, 191)));
            if (i == 17)
                bands.push_back({Qt::Vertical, beats[i], beats[i + 1], QColor(255, 255, 0)});
        }
        plot.setMarkers(markers);
        plot.setMarkerIntervalArrows(true);
        plot.setBands(bands);
        EXPECT_TRUE(plot.grab().save(GrabPath("results_ecg")));

        plot.setVisibleWindow(12.2, 0.5); // zoomed in: sparse line, millisecond labels
        plot.setXTickStep(0);
        EXPECT_TRUE(plot.grab().save(GrabPath("results_ecg_zoom")));
    }
    { // An hour at 250 Hz, all of it: dense columns and hour labels; inverted axis.
        const std::vector<double> hourBeats = testdata::SyntheticBeats(3700);
        std::vector<float> hour(size_t(2 * 3700 * 250));
        testdata::FillSyntheticEcg(hour.data(), hour.size() / 2, 250, hourBeats);
        SignalPlot plot;
        plot.resize(1200, 300);
        plot.setTitle(QStringLiteral("ЭКГ, весь сеанс (ось инвертирована)"));
        plot.setValueRange(1600, -800);
        plot.setSeries(hour.data(), hour.size() / 2);
        plot.setVisibleWindow(0, 3700);
        EXPECT_TRUE(plot.grab().save(GrabPath("hour_inverted")));
    }
    { // Training window: live sweep with beat marks, two-line title.
        SignalPlot plot;
        plot.resize(900, 300);
        plot.setTitle(QStringLiteral("Электрокардиограмма\nRR: 812 мс, пульс 74 уд/мин"));
        plot.setLeftTitle(QStringLiteral("мкВ"));
        plot.setValueRange(-800, 1600);
        plot.setVisibleWindow(5, 5);
        size_t b = 0;
        for (size_t i = 5000; i < 8700; ++i) {
            plot.appendPoint(ecg[2 * i], ecg[2 * i + 1]);
            while (b < beats.size() && beats[b] < 5)
                ++b;
            if (b < beats.size() && ecg[2 * i] >= beats[b]) {
                PlotMarker m;
                m.shape = MarkerShape::Dot;
                m.time = beats[b];
                m.value = testdata::EcgAt(0);
                m.color = QColor(220, 40, 40);
                plot.appendMarker(m);
                ++b;
            }
        }
        EXPECT_TRUE(plot.grab().save(GrabPath("live_ecg")));
    }
    { // Training window: smoothed RR with the draggable threshold and its newest point.
        SignalPlot plot;
        plot.resize(900, 260);
        plot.setTitle(QStringLiteral("Частота сердечных сокращений"));
        plot.setLeftTitle(QStringLiteral("RR, мс"));
        plot.setValueRange(400, 1200);
        plot.setVisibleWindow(0, 30);
        plot.setSeriesColor(QColor(0, 130, 60));
        plot.setSeriesWidth(2);
        double rr = 800;
        for (int i = 0; i < 2200; ++i) {
            const double t = i / 100.0;
            rr += (820 + 60 * std::sin(t / 3.0) - rr) * 0.02;
            plot.appendPoint(t, float(rr));
        }
        PlotHLine thr;
        thr.value = 824;
        thr.color = Qt::blue;
        thr.width = 2;
        thr.draggable = true;
        plot.addHorizontalLine(thr);
        PlotMarker last;
        last.shape = MarkerShape::Dot;
        last.time = 21.99;
        last.value = rr;
        last.color = QColor(0, 130, 60);
        last.size = 9;
        plot.setMarkers({last});
        EXPECT_TRUE(plot.grab().save(GrabPath("live_rr_threshold")));
    }
    { // Results view: intervalogram, numbered intervals, coloured points.
        SignalPlot plot;
        plot.resize(900, 260);
        plot.setTitle(QStringLiteral("Кардиоинтервалограмма"));
        plot.setLeftTitle(QStringLiteral("Длительность, мс"));
        plot.setBottomTitle(QStringLiteral("Порядковый номер кардиоинтервала"));
        plot.setXAxisFormat(PlotCanvas::XAxisFormat::Number);
        plot.setSeriesStyle(SignalPlot::SeriesStyle::Area);
        plot.setSeriesColor(QColor(40, 60, 120));
        std::vector<float> ivg;
        std::vector<QColor> colors;
        for (size_t k = 1; k < beats.size(); ++k) {
            ivg.push_back(float(k));
            ivg.push_back(float((beats[k] - beats[k - 1]) * 1000));
            colors.push_back(k == 16 ? QColor(255, 160, 160) : k == 18 ? QColor(255, 255, 0) : QColor(160, 160, 255));
        }
        plot.setSeries(std::move(ivg));
        plot.setPointColors(colors);
        plot.setValueRange(300, 1400);
        plot.setVisibleWindow(1, double(beats.size() - 1));
        EXPECT_TRUE(plot.grab().save(GrabPath("intervalogram")));
        plot.setSeriesStyle(SignalPlot::SeriesStyle::LinePoints);
        plot.setAutoValueRange(true);
        EXPECT_TRUE(plot.grab().save(GrabPath("intervalogram_points_auto")));
    }
    { // Rhythmogram bars coloured by the threshold, and the single smoothed-RR bar.
        BarPlot plot;
        plot.resize(900, 260);
        plot.setTitle(QStringLiteral("Ритмограмма"));
        plot.setSlotCount(60);
        plot.setValueRange(300, 1700);
        const double threshold = 824;
        plot.setBarColorRule([threshold](int, double v) {
            return v >= threshold ? QColor(60, 170, 90) : QColor(220, 120, 60);
        });
        for (size_t k = 1; k < 50; ++k)
            plot.appendBar((beats[k] - beats[k - 1]) * 1000);
        PlotHLine thr;
        thr.value = threshold;
        thr.width = 2;
        plot.addHorizontalLine(thr);
        EXPECT_TRUE(plot.grab().save(GrabPath("bars_rr")));

        BarPlot one;
        one.resize(140, 300);
        one.setXAxisFormat(PlotCanvas::XAxisFormat::None);
        one.setValueRange(300, 1700);
        one.setBarValue(0, 870);
        one.setBarColor(QColor(60, 170, 90));
        one.addHorizontalLine(thr);
        EXPECT_TRUE(one.grab().save(GrabPath("bar_single")));
    }
}

// An intervalogram of more intervals than columns is filled like a short one: the
// area under the curve in its points' colour, and a column holding an interval of
// another colour (suspicious, excluded) takes that colour, so it shows at any zoom.
TEST(PlotWidgets, DenseAreaKeepsTheFillAndTheOddIntervalsColour)
{
    SignalPlot plot;
    plot.resize(600, 300);
    plot.setSeriesStyle(SignalPlot::SeriesStyle::Area);
    plot.setSeriesColor(QColor(40, 60, 120));
    const int n = 20000;
    std::vector<float> ivg;
    std::vector<QColor> colors(size_t(n), QColor(160, 160, 255));
    for (int k = 0; k < n; ++k) {
        ivg.push_back(float(k));
        ivg.push_back(800);
    }
    const int odd = 12345;
    colors[size_t(odd)] = QColor(255, 255, 0);
    plot.setSeries(std::move(ivg));
    plot.setPointColors(colors);
    plot.setValueRange(300, 1400);
    plot.setVisibleWindow(0, n - 1);
    plot.show();
    const QImage image = plot.grab().toImage().convertToFormat(QImage::Format_RGB32);
    image.save(GrabPath("intervalogram_dense"));
    const QRectF area = plot.plotRect();
    const int y = int(area.bottom()) - 20; // well under the curve at 800 ms
    auto yellowish = [](QRgb c) { return qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) < 170; };
    auto bluish = [](QRgb c) { return qBlue(c) > qRed(c) + 40; };
    const int oddColumn = int(plot.xToPixel(odd));
    int yellow = 0;
    for (int x = oddColumn - 2; x <= oddColumn + 2; ++x)
        yellow += yellowish(image.pixel(x, y));
    EXPECT_GE(yellow, 1);
    EXPECT_TRUE(bluish(image.pixel(int(plot.xToPixel(n / 4)), y)));
    EXPECT_TRUE(bluish(image.pixel(int(plot.xToPixel(3 * n / 4)), y)));
}

// Lines of a pen wider than a device pixel, drawn in bands: the very pixels of one
// drawLines call, including the rows at band edges, lines reaching past the clip,
// ties on half rows and the slanted lines that are left out of the bands.
TEST(PlotWidgets, WideLinesInBandsArePixelIdenticalToOneDrawCall)
{
    struct Case {
        const char* name;
        qreal ratio;
        QPointF shift;
        qreal width;
        Qt::PenCapStyle cap;
        int banded; // 1 yes, 0 no, -1 either
    };
    const Case cases[] = {
        {"picture of twice the pixels", 2, {0, 0}, 1, Qt::SquareCap, 1},
        {"shifted by fractions", 2, {0.5, 10.25}, 1, Qt::SquareCap, 1},
        {"wider pen, flat caps", 2, {3, 7}, 2, Qt::FlatCap, 1},
        {"three times the pixels", 3, {0, 0.5}, 1, Qt::SquareCap, 1},
        {"uneven scale", 1.5, {0, 0.25}, 1, Qt::SquareCap, -1},
        {"screen, where the pen is a pixel", 1, {0, 0}, 1, Qt::SquareCap, 0},
        {"round caps", 2, {0, 0}, 1, Qt::RoundCap, 0},
    };
    const QSize size(640, 240);
    const QRectF plot(40.5, 20, 590.25, 190.5);
    std::mt19937 random(47);
    std::uniform_real_distribution<double> y(plot.top() - 30, plot.bottom() + 30);
    std::vector<QLineF> lines;
    for (int c = 0; c < int(plot.width()); ++c) {
        const double x = plot.left() + c + 0.5;
        double y1 = y(random), y2 = y(random);
        if (c % 3 == 0) { // on quarter rows, where rounding ties
            y1 = std::round(y1 * 4) / 4;
            y2 = std::round(y2 * 4) / 4;
        }
        if (c % 7 == 0)
            y2 = y1 + 1; // a flat column
        lines.emplace_back(x, std::min(y1, y2), x, std::max(y1, y2));
        if (c % 50 == 25) // a slanted join over a gap, and a horizontal and a null line
            lines.emplace_back(x, y1, x + 9, y2);
        if (c == 300) {
            lines.emplace_back(x, y1, x + 40, y1);
            lines.emplace_back(x, y2, x, y2);
        }
    }
    QColor ink(Qt::black);
    ink.setAlphaF(0.7f);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const QPen pen(ink, k.width, Qt::SolidLine, k.cap);
        ExpectSamePixels(
            size, k.ratio, k.shift, plot,
            [&](QPainter& p) {
                p.setPen(pen);
                p.drawLines(lines.data(), int(lines.size()));
            },
            [&](QPainter& p) {
                p.setPen(pen);
                return DrawLines(p, lines.data(), int(lines.size()));
            },
            k.banded);
    }
}

// The area under an intervalogram filled in pieces: the very pixels of one drawPolygon of
// the curve closed along its base, with flat and steep stretches, vertices on quarter rows,
// a base above the curve, a curve reaching past the clip, and the drawings it leaves whole.
TEST(PlotWidgets, AreaInPiecesIsPixelIdenticalToOnePolygon)
{
    enum Base { Bottom, Middle, Above };
    struct Case {
        const char* name;
        qreal ratio;
        QPointF shift;
        int points;
        double swing; // ms between neighbours, at random
        Base base;
        bool antialiased;
        int pieces; // 1 yes, 0 no, -1 either
    };
    const Case cases[] = {
        {"picture of twice the pixels, a breathing swing", 2, {0, 0}, 375, 5, Bottom, false, 1},
        {"twice the pixels, shifted by fractions", 2, {0.5, 10.25}, 750, 30, Bottom, false, 1},
        {"screen pixels, steep", 1, {0, 0.5}, 400, 250, Bottom, false, 1},
        {"three times the pixels", 3, {0.25, 0}, 120, 60, Bottom, false, 1},
        {"more points than columns", 2, {0, 0}, 2000, 40, Bottom, false, 1},
        {"base through the middle of the curve", 2, {0, 0}, 300, 80, Middle, false, 1},
        {"base above the curve", 1, {0, 0}, 300, 80, Above, false, 1},
        {"one segment", 2, {0, 0}, 2, 100, Bottom, false, 1},
        {"a piece and one segment more", 2, {0, 0}, 10, 100, Bottom, false, 1},
        {"uneven scale", 1.5, {0, 0.25}, 300, 40, Bottom, false, -1},
        {"antialiased", 2, {0, 0}, 300, 40, Bottom, true, 0},
    };
    const QSize size(640, 240);
    const QRectF plot(40.5, 20, 590.25, 190.5);
    QColor fill(60, 60, 140);
    fill.setAlpha(150);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Past the clip at both ends.
        const QPolygonF run = RandomIntervalogram(plot, k.points, k.swing, 59, 100, 2000, 1400);
        const double base = k.base == Bottom   ? plot.bottom()
                            : k.base == Middle ? plot.center().y()
                                               : plot.top() + 10;
        auto brush = [&](QPainter& p) {
            p.setRenderHint(QPainter::Antialiasing, k.antialiased);
            p.setPen(Qt::NoPen);
            p.setBrush(fill);
        };
        ExpectSamePixels(
            size, k.ratio, k.shift, plot,
            [&](QPainter& p) {
                brush(p);
                QPolygonF whole = run;
                whole << QPointF(run.back().x(), base) << QPointF(run.front().x(), base);
                p.drawPolygon(whole);
            },
            [&](QPainter& p) {
                brush(p);
                return FillAreaUnder(p, run, base);
            },
            k.pieces);
    }
}

// A stroke drawn ahead on the pool and laid over at the paint: the very pixels of one
// drawPolyline; prepared for other points or another pen, the paint draws its own stroke.
TEST(PlotWidgets, APreparedPolylineIsLaidOverOnlyWhereItFits)
{
    const QSize size(640, 240);
    const QRectF plot(40.5, 20, 590.25, 190.5);
    const QPolygonF line = RandomIntervalogram(plot, 375, 40, 61, 300, 1500, 1200);
    QPolygonF moved = line;
    moved[200].ry() += 30;
    QColor ink(Qt::black);
    ink.setAlphaF(0.7f);
    const QPen pen(ink, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    QPen wider = pen;
    wider.setWidthF(3);
    struct Case {
        const char* name;
        QPointF shift;
        QPolygonF prepared;
        QPen preparedPen;
    };
    const Case cases[] = {
        {"the same stroke", {0, 0}, line, pen},
        {"the same stroke, shifted by fractions", {0.5, 10.25}, line, pen},
        {"one point elsewhere", {0, 0}, moved, pen},
        {"a wider pen", {0, 0}, line, wider},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // The paint's device transform, as the chart's picture has it.
        const QTransform device = QTransform::fromTranslate(k.shift.x(), k.shift.y()) *
                                  QTransform::fromScale(2, 2);
        const auto prepared = PreparePolyline(device, k.preparedPen, k.prepared);
        ASSERT_NE(prepared, nullptr);
        ExpectSamePixels(
            size, 2, k.shift, plot,
            [&](QPainter& p) {
                p.setRenderHint(QPainter::Antialiasing, true);
                p.setPen(pen);
                p.drawPolyline(line);
            },
            [&](QPainter& p) {
                p.setRenderHint(QPainter::Antialiasing, true);
                p.setPen(pen);
                EXPECT_EQ(p.deviceTransform(), device);
                return DrawPolyline(p, line, prepared.get());
            },
            1);
    }
}

// A chart about to become a picture has its line drawn ahead; the picture is the one it would
// be without, and a change of data before the paint is drawn as it is then.
TEST(PlotWidgets, PreparedStrokesGiveTheChartsOwnPicture)
{
    auto intervals = [](double phase) {
        std::vector<float> pairs;
        for (int i = 0; i < 300; ++i) {
            pairs.push_back(float(i));
            pairs.push_back(float(800 + 40 * std::sin(i / 2.0 + phase)));
        }
        return pairs;
    };
    auto chart = [&] {
        auto plot = std::make_unique<SignalPlot>();
        plot->setSeriesWidth(2);
        plot->setAutoValueRange(true);
        plot->setSeries(intervals(0));
        plot->setVisibleWindow(0, 299);
        plot->resize(640, 240);
        return plot;
    };
    auto picture = [](SignalPlot& plot) {
        QImage image(QSize(640, 240) * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        image.fill(Qt::white);
        QPainter p(&image);
        plot.render(&p);
        return image;
    };
    const auto plain = chart();
    const QImage expected = picture(*plain);
    auto prepared = chart();
    prepared->prepareStrokes(2);
    EXPECT_EQ(prepared->preparedStrokes(), 1);
    EXPECT_EQ(DifferentPixels(picture(*prepared), expected), 0);
    EXPECT_EQ(prepared->strokesLaidOver(), 1);
    EXPECT_EQ(prepared->preparedStrokes(), 0);

    prepared->prepareStrokes(2);
    prepared->setSeries(intervals(1));
    plain->setSeries(intervals(1));
    EXPECT_EQ(DifferentPixels(picture(*prepared), picture(*plain)), 0);
    EXPECT_EQ(prepared->strokesLaidOver(), 1);

    // A chart closed while its strokes are still being drawn: the pieces finish on their own.
    prepared->prepareStrokes(2);
    prepared.reset();
    EXPECT_TRUE(QThreadPool::globalInstance()->waitForDone(60000));
}

// An antialiased wide polyline drawn in strips: the very pixels of one drawPolyline, with
// round, flat and square ends, mitred joins, steep zigzags and flat stretches, points on
// quarter pixels and many to a column, and the drawings it leaves whole.
TEST(PlotWidgets, PolylineInStripsIsPixelIdenticalToOneDrawCall)
{
    struct Case {
        const char* name;
        qreal ratio;
        QPointF shift;
        int points;
        double swing; // ms between neighbours, at random
        qreal width;
        Qt::PenCapStyle cap;
        Qt::PenJoinStyle join;
        int strips; // 1 yes, 0 no, -1 either
        bool onPool = false; // drawn from a thread of the global pool
    };
    const Case cases[] = {
        {"picture of twice the pixels, round",
         2,
         {0, 0},
         375,
         40,
         2,
         Qt::RoundCap,
         Qt::RoundJoin,
         1},
        {"shifted by fractions", 2, {0.5, 10.25}, 750, 15, 2, Qt::RoundCap, Qt::RoundJoin, 1},
        {"flat ends, bevelled", 2, {0.25, 0}, 300, 80, 1, Qt::FlatCap, Qt::BevelJoin, 1},
        {"square ends, mitred", 3, {0, 0.5}, 200, 120, 2, Qt::SquareCap, Qt::MiterJoin, 1},
        {"more points than columns", 2, {0, 0}, 2000, 30, 2, Qt::RoundCap, Qt::RoundJoin, 1},
        {"screen pixels, a wide pen", 1, {0, 0}, 400, 60, 3, Qt::RoundCap, Qt::RoundJoin, 1},
        {"screen pixels, a thin pen", 1, {0, 0}, 400, 60, 1, Qt::RoundCap, Qt::RoundJoin, 0},
        {"few points", 2, {0, 0}, 12, 100, 2, Qt::RoundCap, Qt::RoundJoin, 0},
        {"uneven scale", 1.5, {0, 0.25}, 300, 40, 2, Qt::RoundCap, Qt::RoundJoin, -1},
        {"from a thread of the pool",
         2,
         {0.5, 0},
         375,
         40,
         2,
         Qt::RoundCap,
         Qt::RoundJoin,
         1,
         true},
    };
    const QSize size(640, 240);
    const QRectF plot(40.5, 20, 590.25, 190.5);
    QColor ink(Qt::black);
    ink.setAlphaF(0.7f);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        QPolygonF line = RandomIntervalogram(plot, k.points, k.swing, 61, 300, 1500, 1200);
        for (qsizetype i = 5; i < line.size(); i += 11)
            line[i].setX(line[i - 1].x()); // two points in one column: a vertical segment
        auto pen = [&](QPainter& p) {
            p.setRenderHint(QPainter::Antialiasing, true);
            p.setPen(QPen(ink, k.width, Qt::SolidLine, k.cap, k.join));
        };
        auto compare = [&] {
            ExpectSamePixels(
                size, k.ratio, k.shift, plot,
                [&](QPainter& p) {
                    pen(p);
                    p.drawPolyline(line);
                },
                [&](QPainter& p) {
                    pen(p);
                    return DrawPolyline(p, line);
                },
                k.strips);
        };
        if (!k.onPool) {
            compare();
            continue;
        }
        QSemaphore done;
        QThreadPool::globalInstance()->start([&] {
            compare();
            done.release();
        });
        done.acquire();
    }
}
