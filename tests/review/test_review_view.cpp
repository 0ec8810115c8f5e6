// The results view on screen (offscreen platform): its tabs, corrections by
// mouse and popup menu, the dialogs, and a picture of a 10-minute seance.
#include "ViewFixture.h"

#include "platform/core/MessageBoxes.h"
#include "platform/core/RtlText.h"
#include "plots/SignalPlot.h"
#include "midi/musicframe/MusicFrameUnit.h"
#include "review/IVGSetupUnit.h"
#include "review/ModalResults.h"
#include "review/SessionInvalidRR.h"
#include "review/SignalsView.h"
#include "review/conclusion/ConclusionDisplay.h"
#include "shell/Paths.h"
#include "shell/lang/LangTables.h"
#include "shell/options/Options.h"
#include "../mainwindow/SmallDatabase.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QDoubleSpinBox>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QPieSeries>

#include <cmath>
#include <functional>
#include <iterator>

#include <malloc.h>
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define PULVEX_SANITIZER_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define PULVEX_SANITIZER_HEAP 1
#endif
#endif
#ifdef PULVEX_SANITIZER_HEAP
// The sanitizers' runtime counts the heap; GCC ships no header that declares it.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

using namespace pulvex;

namespace {

void SendMouse(QWidget* w, QEvent::Type type, QPointF pos, Qt::MouseButton button,
               Qt::MouseButtons buttons)
{
    QMouseEvent e(type, pos, w->mapToGlobal(pos), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// Bytes the program holds on the heap, as the allocator in use counts them.
double HeapBytes()
{
#ifdef PULVEX_SANITIZER_HEAP
    return double(__sanitizer_get_current_allocated_bytes());
#else
    const struct mallinfo2 m = mallinfo2();
    return double(m.uordblks + m.hblkhd);
#endif
}

class ReviewViewTest : public ReviewViewFixture {
protected:
    static void HostEverywhere(TfmSignalsview& v)
    {
        for (QWidget* tab :
             {v.tsSpectrum, v.tsHist, v.tsintIndexes, v.tsECGResults, v.tsAtlas, v.tsMusic})
            v.HostDisplay(tab, new QLabel(QStringLiteral("display")));
    }
    static int Column(const TfmSignalsview& v, double ms)
    {
        return int(std::floor(v.Chart1->xToPixel(ms / 1000)));
    }
};

} // namespace

TEST_F(ReviewViewTest, TabsByVariantAndSession)
{
    for (bool online : {false, true}) {
        OnlineVariant = online;
        TfmSignalsview v;
        auto shown = [&](QWidget* tab) {
            return v.sPageControl1->isTabVisible(v.sPageControl1->indexOf(tab));
        };
        // Nothing hosted yet: no empty tabs (the analysis displays host the
        // spectrum, histogram and indexes tabs at creation).
        v.SetSessionView(seanceID);
        v.SetSessionID(seanceID);
        EXPECT_TRUE(shown(v.tsSpectrum));
        EXPECT_TRUE(shown(v.tsintIndexes));
        EXPECT_EQ(shown(v.tsMusic), online); // the heart song is hosted at creation
        HostEverywhere(v);
        EXPECT_TRUE(shown(v.sTabSheet1));
        EXPECT_TRUE(shown(v.tsSpectrum));
        EXPECT_TRUE(shown(v.tsHist));
        EXPECT_TRUE(shown(v.tsintIndexes));
        EXPECT_EQ(shown(v.tsECGResults), online);
        EXPECT_EQ(shown(v.tsAtlas), online);
        EXPECT_EQ(shown(v.tsMusic), online);
        for (const QString& id : {seanceID + "2_", QString()}) {
            v.SetSessionView(id);
            v.SetSessionID(id);
            EXPECT_TRUE(shown(v.sTabSheet1));
            for (QWidget* tab :
                 {v.tsSpectrum, v.tsHist, v.tsintIndexes, v.tsECGResults, v.tsAtlas, v.tsMusic})
                EXPECT_FALSE(shown(tab)) << id.toStdString();
        }
        EXPECT_EQ(v.sPanel1->isVisibleTo(&v), false); // the empty view has no signal controls
    }
}

TEST_F(ReviewViewTest, PopupMenuCorrections)
{
    auto v = Show(seanceID);
    const size_t n = v->Model.RRList.size();
    ASSERT_EQ(n, beats.size());
    ASSERT_EQ(v->Chart1->markers().size(), n);

    // On a marker: delete is offered; the interval items address its pair.
    v->XM = Column(*v, beats[3]);
    v->PopupMenu1Popup();
    EXPECT_TRUE(v->N4->isVisible());
    EXPECT_EQ(v->Model.MenuRR1, 3);
    v->N4Click();
    EXPECT_EQ(v->Model.RRList.size(), n - 1);
    EXPECT_TRUE(v->Model.FIsModified());
    EXPECT_TRUE(v->sbSave->isEnabled());
    EXPECT_EQ(v->Chart1->markers().size(), n - 1);

    // Between markers, far from both: no delete; exclude, then only include is enabled.
    v->XM = Column(*v, (beats[5] + beats[6]) / 2);
    v->PopupMenu1Popup();
    EXPECT_FALSE(v->N4->isVisible());
    ASSERT_EQ(v->Model.MenuRR, 4); // beat 3 is gone
    EXPECT_TRUE(v->N1->isEnabled());
    v->N1Click();
    EXPECT_TRUE(v->Model.RRList[4].IsBad);
    v->PopupMenu1Popup();
    EXPECT_FALSE(v->N1->isEnabled());
    EXPECT_TRUE(v->N2->isEnabled());
    QColor background;
    EXPECT_FALSE(v->Chart1->markerLabel(4, &background).isEmpty());
    EXPECT_EQ(background, QColor(0xFF, 0xBF, 0xBF));

    // Insert over the value axis, left of the plot: at the window's start.
    v->XM = 2;
    v->PopupMenu1Popup();
    v->N3Click();
    ASSERT_EQ(v->Model.RRList.size(), n);
    EXPECT_EQ(v->Model.RRList[0].Rtime, 0);
    // And right of the plot: at the window's end.
    v->XM = v->width() - 2;
    v->PopupMenu1Popup();
    v->N3Click();
    const float end = float(v->Chart1->visibleEnd() * 1000);
    auto it = std::find_if(v->Model.RRList.begin(), v->Model.RRList.end(),
                           [&](const TRRData& d) { return std::fabs(d.Rtime - end) < 0.5f; });
    EXPECT_NE(it, v->Model.RRList.end());
}

TEST_F(ReviewViewTest, DraggedMarkerStopsShortOfItsNeighbour)
{
    auto v = Show(seanceID);
    SignalPlot* c = v->Chart1;
    const double y = c->plotRect().center().y();
    const int from = Column(*v, beats[4]), next = Column(*v, beats[5]);
    SendMouse(c, QEvent::MouseButtonPress, QPointF(from + 0.5, y), Qt::LeftButton, Qt::LeftButton);
    SendMouse(c, QEvent::MouseMove, QPointF(from + 20.5, y), Qt::NoButton, Qt::LeftButton);
    EXPECT_TRUE(v->Model.FIsModified());
    SendMouse(c, QEvent::MouseMove, QPointF(next + 40.5, y), Qt::NoButton, Qt::LeftButton);
    SendMouse(c, QEvent::MouseButtonRelease, QPointF(next + 40.5, y), Qt::LeftButton, Qt::NoButton);
    const float moved = v->Model.RRList[4].Rtime;
    EXPECT_LT(moved, v->Model.RRList[5].Rtime);
    EXPECT_EQ(Column(*v, moved), next - 1);
    // The analysis ran on release: the shortened interval after it is suspicious.
    EXPECT_TRUE(v->Model.InvalidRR);
    EXPECT_TRUE(v->Model.RRList[3].IsYellow);
    EXPECT_FALSE(c->bands().empty());
}

TEST_F(ReviewViewTest, LeavingTheSignalTabWarnsAboutSuspiciousIntervals)
{
    TfmSessionInvalidRR warning;
    fmSessionInvalidRR = &warning;
    auto v = Show(seanceID);
    HostEverywhere(*v);
    int answer = mrOk, asked = 0;
    QList<int> pagesShown;
    QObject::connect(v->sPageControl1, &QTabWidget::currentChanged,
                     [&](int index) { pagesShown.append(index); });
    v->ExecDialog = [&](QDialog&) {
        ++asked;
        // The dialog is up: the page the user clicked must not be showing behind it.
        EXPECT_EQ(v->sPageControl1->currentIndex(), 0);
        return answer;
    };
    v->Model.MoveBeat(10, v->Model.RRList[10].Rtime + 250);
    v->Model.FinishMove();
    ASSERT_TRUE(v->Model.InvalidRR);

    // A click on a tab: the refused change never selects the new page.
    QTabBar* bar = v->sPageControl1->tabBar();
    const auto clickTab = [&](QWidget* page) {
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier,
                          bar->tabRect(v->sPageControl1->indexOf(page)).center());
    };
    clickTab(v->tsSpectrum);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(v->sPageControl1->currentIndex(), 0);
    EXPECT_TRUE(pagesShown.isEmpty());
    EXPECT_TRUE(warning.sLabel1->text().startsWith(QStringLiteral("Остались")));

    answer = mrYes;
    clickTab(v->tsSpectrum);
    EXPECT_EQ(v->sPageControl1->currentWidget(), v->tsSpectrum);
    EXPECT_TRUE(v->Model.IgnoreInvalidRR);
    clickTab(v->tsHist);
    EXPECT_EQ(v->sPageControl1->currentWidget(), v->tsHist);
    EXPECT_EQ(asked, 2);
    fmSessionInvalidRR = nullptr;
}

TEST_F(ReviewViewTest, BeatLabelsFollowTheLanguage)
{
    QTemporaryDir program;
    ASSERT_TRUE(fixtures::LayOutLanguage(program.path(), "English"));
    InitLanguage(program.path());
    auto v = Show(seanceID);
    const RRList& l = v->Model.RRList;
    ASSERT_GT(l.size(), 2u);
    // Labels are made when a marker is painted.
    EXPECT_EQ(v->Chart1->markerLabel(0),
              QStringLiteral("1 (%1 ms)").arg(RoundHalfEven(double(l[1].Rtime) - l[0].Rtime)));
    FinalizeLanguage();
}

TEST_F(ReviewViewTest, IntervalogramLimitsDialog)
{
    RecordingMessageBoxes boxes;
    ScopedMessageBoxes scope(&boxes);
    TfmIVGSetup dlg;
    dlg.EnsureBuilt();
    dlg.edtMin->setValue(1400);
    dlg.edtMax->setValue(1400);
    dlg.btnSaveClick();
    EXPECT_NE(dlg.result(), mrOk);
    EXPECT_EQ(boxes.requests.size(), 1);
    dlg.btnDefaultClick();
    dlg.btnSaveClick();
    EXPECT_EQ(dlg.result(), mrOk);

    fmIVGSetup = &dlg;
    auto v = Show(seanceID);
    v->ExecDialog = [](QDialog& d) {
        auto& s = static_cast<TfmIVGSetup&>(d);
        EXPECT_EQ(s.edtMin->value(), 300);
        s.edtMin->setValue(450);
        s.rbObservation->setChecked(true);
        return mrOk;
    };
    v->sbIVGZoomClick();
    EXPECT_EQ(v->Chart3->valueBottom(), 450);
    ASSERT_TRUE(FindSeanceRecord(&db, seanceID));
    EXPECT_EQ(db.Seance->GetValue("UseIVG"), "1");
    EXPECT_EQ(db.Seance->GetValue("IVG_Min"), "450");
    fmIVGSetup = nullptr;
}

TEST_F(ReviewViewTest, ScrollZoomAndIntervalogramClick)
{
    auto v = Show(seanceID);
    EXPECT_EQ(v->ScrollBar1->maximum(), int(kSeconds * 500));
    EXPECT_EQ(v->PanelTime->text(), QStringLiteral("00:00.000 / 00:59.998"));
    v->SBXZoomInClick();
    EXPECT_NEAR(v->Chart1->visibleWidth(), 5, 1e-9);
    // A click on interval 21 of the intervalogram starts the window at beat 20.
    v->Chart3MouseDown(21.4);
    EXPECT_NEAR(v->Chart1->visibleStart(), beats[20] / 1000, 0.003);
    v->ScrollBar1->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_NEAR(v->Chart1->visibleStart(), beats[20] / 1000 + 5, 0.005);
    // Amplitude edits: equal values get a span, the scale is kept for ECGs.
    v->seMin->setValue(500);
    v->seMax->setValue(500);
    EXPECT_DOUBLE_EQ(v->Chart1->valueTop(), 500.1);
    EXPECT_TRUE(v->Model.PrevECGOn);
    v->SetSessionView(seanceID + "2_");
    EXPECT_EQ(v->seMin->value(), 500);
}

TEST_F(ReviewViewTest, ScaleEditsUseTheDisplaySeparator)
{
    DecimalSeparator = u',';
    auto v = std::make_unique<TfmSignalsview>();
    TfmIVGSetup dlg;
    DecimalSeparator = u'.';
    EXPECT_EQ(v->seMin->text(), QStringLiteral("-800,0"));
    // Typed text is read with the same separator.
    v->seMax->findChild<QLineEdit*>()->setText(QStringLiteral("650,5"));
    v->seMax->interpretText();
    EXPECT_DOUBLE_EQ(v->seMax->value(), 650.5);
    dlg.EnsureBuilt();
    dlg.edtMin->setValue(1250);
    EXPECT_EQ(dlg.edtMin->text(), QStringLiteral("1250")); // no group separator
}

TEST_F(ReviewViewTest, PictureOfATenMinuteSeance)
{
    TSeanceData s;
    ASSERT_TRUE(CreateSeanceRecord(patientID, s, db.Seance.get()));
    const auto tenMinutes = reviewtest::MakeBeats(600, 820, 45);
    ASSERT_TRUE(reviewtest::WriteECG(s.ID + "ECG.bfd", 600, 1000, tenMinutes));
    ASSERT_TRUE(reviewtest::WriteRR(s.ID + "RR.bfd", tenMinutes));
    auto v = Show(s.ID);
    v->resize(1400, 860);
    QApplication::processEvents();
    // Scroll to 2:05, with one excluded interval and one beat out of place.
    v->Chart3MouseDown(150);
    v->Model.SetIntervalBad(151, true);
    v->Model.MoveBeat(153, v->Model.RRList[153].Rtime - 180);
    v->Model.FinishMove();
    QApplication::processEvents();
    const QString dir = QStringLiteral(PULVEX_BINARY_DIR) + "/grabs";
    QDir().mkpath(dir);
    EXPECT_TRUE(v->grab().save(dir + "/review_signals.png"));
}

TEST_F(ReviewViewTest, MusicTabShowsTheSeancesHeartSong)
{
    {
        auto oximeter = Show(seanceID);
        EXPECT_EQ(oximeter->frMusic, nullptr);
    }
    OnlineVariant = true;
    TSeanceData s;
    ASSERT_TRUE(CreateSeanceRecord(patientID, s, db.Seance.get()));
    const auto fiveMinutes = reviewtest::MakeBeats(300, 820, 45);
    ASSERT_TRUE(reviewtest::WriteRR(s.ID + "RR.bfd", fiveMinutes));
    // The clef pictures the build lays into the program folder.
    const QString savedAppDir = AppDir;
    AppDir = QStringLiteral(PULVEX_APP_DIR "/");
    ASSERT_TRUE(QFile::exists(AppDir + "Music/key.bmp"));
    for (const char* language : {"Russian", "English"}) {
        QTemporaryDir program;
        ASSERT_TRUE(fixtures::LayOutLanguage(program.path(), language));
        InitLanguage(program.path());
        auto v = Show(s.ID);
        ASSERT_NE(v->frMusic, nullptr);
        v->resize(1400, 860);
        v->sPageControl1->setCurrentWidget(v->tsMusic);
        QApplication::processEvents();
        const std::vector<int>& rr = v->Model.Intervalogram.RoundedIntervals;
        ASSERT_GT(rr.size(), 100u);
        EXPECT_EQ(v->frMusic->Song.Heart_Song.size(), rr.size());
        EXPECT_EQ(v->frMusic->Song.Heart_Song.back().val, rr.back());
        EXPECT_EQ(v->frMusic->Series1->count(), 5);
        EXPECT_FALSE(v->frMusic->LastStaff.heads.isEmpty());
        EXPECT_EQ(v->frMusic->iNoteStan_KIG->Bitmap.width(), v->frMusic->width());
        const QString dir = QStringLiteral(PULVEX_BINARY_DIR) + "/grabs";
        QDir().mkpath(dir);
        EXPECT_TRUE(v->grab().save(dir + "/music_tab_" + language + ".png"));

        v->SetSessionView(QString());
        v->SetSessionID(QString());
        EXPECT_TRUE(v->frMusic->Song.empty());
        EXPECT_EQ(v->frMusic->Series1->count(), 0);
        EXPECT_TRUE(v->frMusic->LastStaff.heads.isEmpty());
        FinalizeLanguage();
    }
    AppDir = savedAppDir;
}

// Hundreds of corrections, one per pass of the event loop as the program meets the user's
// clicks, with the first tab and with the Statistics tab (its conclusion and pictures) on
// screen: after the first few, the heap holds no more for each. What a correction replaces
// (the charts' series, the conclusion's pictures) is let go by then.
TEST_F(ReviewViewTest, CorrectionsKeepTheHeapFlat)
{
    OnlineVariant = true; // the variant with the Statistics tab
    auto v = Show(seanceID);
    v->rvECGConclusion->TemplateOf = [](const QString&) {
        return QStringLiteral(PULVEX_SOURCE_DIR "/resources/documents/Conclusion.Russian.rtf");
    };
    const RRList& l = v->Model.RRList;
    ASSERT_GT(l.size(), 10u);
    const float moved = l[6].Rtime;
    auto interval = [&](size_t i) {
        v->XM = (Column(*v, l[i].Rtime) + Column(*v, l[i + 1].Rtime)) / 2;
        v->PopupMenu1Popup();
    };
    auto drag = [&](double ms) {
        emit v->Chart1->markerDragged(6, ms / 1000);
        emit v->Chart1->markerDragFinished(6, ms / 1000);
    };
    // Each kind of correction, undone by the next: the beats stay as they were.
    const std::function<void()> steps[] = {
        [&] {
            interval(3);
            v->N1Click();
        },
        [&] {
            interval(3);
            v->N2Click();
        },
        [&] {
            v->XM = Column(*v, l[5].Rtime);
            v->PopupMenu1Popup();
            v->N4Click();
        },
        [&] {
            interval(4);
            v->N3Click();
        },
        [&] { drag(moved + 20.0); },
        [&] { drag(moved); },
    };
    constexpr int kSettle = 24, kCount = 144;
    for (QWidget* tab : {v->sTabSheet1, v->tsECGResults}) {
        SCOPED_TRACE(tab == v->sTabSheet1 ? "first tab" : "Statistics tab");
        v->sPageControl1->setCurrentWidget(tab);
        ASSERT_EQ(v->sPageControl1->currentWidget(), tab);
        QApplication::processEvents();
        double settled = 0;
        int done = 0;
        QEventLoop loop;
        QTimer next;
        QObject::connect(&next, &QTimer::timeout, &loop, [&] {
            if (done == kSettle)
                settled = HeapBytes();
            if (done == kCount) {
                loop.quit();
                return;
            }
            steps[size_t(done++) % std::size(steps)]();
            v->repaint();
        });
        next.start(0);
        QTimer::singleShot(120000, &loop, &QEventLoop::quit); // a hang guard
        loop.exec();
        ASSERT_EQ(done, kCount);
        EXPECT_EQ(l.size(), beats.size());
        EXPECT_EQ(v->rvECGConclusion->IsPending(), tab == v->sTabSheet1); // filled when shown
        // A correction that kept its replaced series would hold about 30 KB more each; the
        // conclusion's pictures a few hundred.
        const double perCorrection = (HeapBytes() - settled) / (kCount - kSettle);
        EXPECT_LT(perCorrection, 4096) << "bytes per correction";
    }
}
