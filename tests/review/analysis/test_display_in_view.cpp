// The analysis displays inside the results view: hosted on its tabs and refreshed
// by its analysis.
#include "plots/SignalPlot.h"
#include "review/SignalsView.h"
#include "review/analysis/AnalysisResultsDisplay.h"
#include "review/analysis/HistogramChart.h"
#include "review/analysis/ScattergramChart.h"
#include "review/analysis/FrequencyCharts.h"
#include "shell/options/Options.h"
#include "tests/review/ReviewFixture.h"

#include <QApplication>
#include <QDir>
#include <QTabWidget>

#include <memory>

using namespace pulvex;

namespace {

class DisplaysInView : public ReviewTest {
protected:
    void SetUp() override
    {
        ReviewTest::SetUp();
        DecimalSeparator = u',';
    }
    void TearDown() override
    {
        DecimalSeparator = u'.';
        ReviewTest::TearDown();
    }

    // A new seance with `beats` and a signal of rateHz, shown in a results view.
    std::unique_ptr<TfmSignalsview> ShowSeance(const std::vector<double>& beats, double seconds,
                                               double rateHz, const QString& signal)
    {
        TSeanceData s;
        EXPECT_TRUE(CreateSeanceRecord(patientID, s, db.Seance.get()));
        // "Ivanova" puts the records at an odd offset.
        EXPECT_TRUE(reviewtest::WriteECG(s.ID + signal, seconds, rateHz, beats, "Ivanova"));
        EXPECT_TRUE(reviewtest::WriteRR(s.ID + "RR.bfd", beats, "Ivanova"));
        auto v = std::make_unique<TfmSignalsview>();
        v->resize(1400, 860);
        v->show();
        v->SetSessionView(s.ID);
        v->SetSessionID(s.ID);
        QApplication::processEvents();
        return v;
    }
};

} // namespace

TEST_F(DisplaysInView, FiveMinuteSeanceOnEveryTab)
{
    const auto fiveMinutes = reviewtest::MakeBeats(300, 800, 45);
    const auto view = ShowSeance(fiveMinutes, 300, 500, "ECG.bfd");
    TfmSignalsview& v = *view;

    TAnalysisResultsDisplay* d = v.AnalysisDisplays;
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(v.Chart5Host->isVisible());
    EXPECT_EQ(d->ScattergramChart()->parentWidget(), v.Chart5Host);
    // the scattergram starts with room beside the intervalogram, not at its minimum
    EXPECT_GE(v.Chart5Host->width() * 4, v.Chart3->width());
    EXPECT_GT(d->Chart5()->PointCount(), 300);
    EXPECT_GT(d->Chart4()->RunCount(), 2);
    EXPECT_EQ(d->Chart2()->SliceCount(), 3);
    EXPECT_GT(d->Chart7()->BarCount(), 0);
    EXPECT_EQ(d->Intervalogram().Points.size(), fiveMinutes.size() - 1);

    // A moved beat is reflected after the view's next analysis.
    const int before = d->Chart5()->PointCount();
    v.Model.SetIntervalBad(100, true);
    QApplication::processEvents();
    EXPECT_EQ(d->Chart5()->PointCount(), before - 1);

    const QString dir = QStringLiteral(PULVEX_BINARY_DIR "/grabs");
    QDir().mkpath(dir);
    EXPECT_TRUE(v.grab().save(dir + "/review_analysis_view_first_tab.png"));
    v.sPageControl1->setCurrentWidget(v.tsSpectrum);
    QApplication::processEvents();
    EXPECT_TRUE(v.grab().save(dir + "/review_analysis_view_spectrum.png"));
    v.sPageControl1->setCurrentWidget(v.tsHist);
    QApplication::processEvents();
    EXPECT_TRUE(v.grab().save(dir + "/review_analysis_view_histogram.png"));

    // An empty view empties the displays.
    v.SetSessionView(QString());
    v.SetSessionID(QString());
    EXPECT_EQ(d->Chart5()->PointCount(), 0);
    EXPECT_EQ(d->Chart7()->BarCount(), 0);
}

// A day-long seance (108,000 beats) on every tab: the scattergram holds every usable
// pair, the analysis matches the beats, and each tab is grabbed to be looked at.
TEST_F(DisplaysInView, DayLongSeanceOnEveryTab)
{
    const double day = 24 * 3600;
    const auto beats = reviewtest::MakeBeats(day, 800, 45);
    ASSERT_GT(beats.size(), 100000u);
    // A 20 Hz signal keeps the fixture small; the displays never read it.
    const auto view = ShowSeance(beats, day, 20, "PPG.bfd");
    TfmSignalsview& v = *view;

    TAnalysisResultsDisplay* d = v.AnalysisDisplays;
    ASSERT_EQ(v.Model.RRList.size(), beats.size());
    // Every interval is usable: n beats make n - 1 intervals and n - 2 pairs.
    EXPECT_EQ(d->Chart5()->PointCount(), int(beats.size()) - 2);
    EXPECT_EQ(d->Intervalogram().Points.size(), beats.size() - 1);
    EXPECT_TRUE(v.Model.IndicesValid);
    // Only the markers' times are laid out; the labels come from the beats when shown.
    ASSERT_EQ(v.Chart1->markers().size(), beats.size());
    EXPECT_EQ(v.Chart1->markerLabel(60000), QStringLiteral("60001 (%1 мс)")
                                                .arg(qRound(double(v.Model.RRList[60001].Rtime) -
                                                            v.Model.RRList[60000].Rtime)));

    // A correction late in the day reaches the scattergram and the labels.
    v.Model.DeleteBeat(100000);
    QApplication::processEvents();
    EXPECT_EQ(d->Chart5()->PointCount(), int(beats.size()) - 3);
    EXPECT_EQ(v.Chart1->markers().size(), beats.size() - 1);

    const QString dir = QStringLiteral(PULVEX_BINARY_DIR "/grabs");
    QDir().mkpath(dir);
    const std::pair<QWidget*, const char*> tabs[] = {{v.sTabSheet1, "first_tab"},
                                                     {v.tsSpectrum, "spectrum"},
                                                     {v.tsHist, "histogram"}};
    for (const auto& [tab, name] : tabs) {
        v.sPageControl1->setCurrentWidget(tab);
        QApplication::processEvents();
        EXPECT_TRUE(
            v.grab().save(dir + QStringLiteral("/review_day_") + QLatin1String(name) + ".png"));
    }
    // The scattergram's cloud is painted: its points' colour fills part of its picture.
    const QImage scatter = d->ScattergramChart()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int blue = 0;
    for (int y = 0; y < scatter.height(); ++y)
        for (int x = 0; x < scatter.width(); ++x)
            blue += scatter.pixel(x, y) == QColor(0, 0, 160).rgb();
    EXPECT_GT(blue, 50);
}
