// The analysis displays inside the results view: hosted on its tabs and refreshed
// by its analysis.
#include "review/SignalsView.h"
#include "review/analysis/AnalysisResultsDisplay.h"
#include "review/analysis/HistogramChart.h"
#include "review/analysis/ScattergramChart.h"
#include "review/analysis/SpectrumCharts.h"
#include "shell/ui/Options.h"
#include "tests/review/ReviewFixture.h"

#include <QApplication>
#include <QDir>
#include <QTabWidget>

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
};

} // namespace

TEST_F(DisplaysInView, FiveMinuteSeanceOnEveryTab)
{
    TSeanceData s;
    ASSERT_TRUE(CreateSeanceRecord(patientID, s, db.Seance.get()));
    const auto fiveMinutes = reviewtest::MakeBeats(300, 800, 45);
    ASSERT_TRUE(reviewtest::WriteECG(s.ID + "ECG.bfd", 300, 500, fiveMinutes));
    ASSERT_TRUE(reviewtest::WriteRR(s.ID + "RR.bfd", fiveMinutes));

    TfmSignalsview v;
    v.resize(1400, 860);
    v.show();
    v.SetSessionView(s.ID);
    v.SetSessionID(s.ID);
    QApplication::processEvents();

    TAnalysisResultsDisplay* d = v.AnalysisDisplays;
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(v.Chart5Host->isVisible());
    EXPECT_EQ(d->ScattergramChart()->parentWidget(), v.Chart5Host);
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
