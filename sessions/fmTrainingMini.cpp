/*
 * The dialog for RR-only biofeedback training. It owns a TTrainingMiniController and builds a
 * two-tab body: a rhythmogram chart, and a media tab with the rose picture, the flower count and a
 * recent-beats chart. It redraws itself from the controller's state whenever the controller calls
 * back through its view interface. Execute builds the widgets if needed, resets the display and
 * runs the dialog modally only when the controller's Begin succeeds. Timer2 forwards countdown
 * ticks to the controller (each second by default) while Refresh sees a countdown running.
 */
#include "sessions/fmTrainingMini.h"

#include "platform/gui/TabVisibility.h"
#include "plots/BarPlot.h"
#include "sessions/SessionDialog.h"
#include "sessions/fmSesMessage.h"
#include "shell/Paths.h"
#include "shell/lang/LangTables.h"

#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>

namespace pulvex {

TfmTrainingMini* fmTrainingMini = nullptr;

TfmTrainingMini::TfmTrainingMini(QWidget* parent) : TMiniSessionDialog(parent)
{
    // The pictures are decoded when the window first shows them, once for both windows.
    m_picsDir = AppDir + QStringLiteral("Pics/");
    m_roseIndicator.Load(m_picsDir);
    Timer2.setInterval(1000);
    // The lambda reads m_ctl at each timeout, so the connection keeps reaching the current
    // controller after SetEnvironment replaces it.
    connect(&Timer2, &QTimer::timeout, this, [this] { m_ctl->CountdownTick(); });
    // Installing the default environment here means m_ctl is never null after construction; tests
    // may replace it before Execute.
    SetEnvironment(DefaultEnvironment());
}

TfmTrainingMini::~TfmTrainingMini() = default;

void TfmTrainingMini::SetEnvironment(TMiniSessionEnvironment env)
{
    // An environment without its own message window falls back to the shared fmSesMessage global.
    if (!env.SesMessage)
        env.SesMessage = fmSesMessage;
    // Replacing the unique_ptr destroys the previous controller, so a reference taken earlier from
    // Controller() must not be used after this call.
    m_ctl = std::make_unique<TTrainingMiniController>(std::move(env));
    m_ctl->SetView(this);
    ControllerChanged();
}

void TfmTrainingMini::AttachController()
{
    TMiniSessionDialog::AttachController();
    // The rose count is read from the pictures folder every time a controller is attached.
    m_ctl->SetRoseCount(GameRoseCount(m_picsDir));
}

// ---- layout ----

void TfmTrainingMini::BuildWidgets()
{
    BuildWindow();
    FormCreate();
}

void TfmTrainingMini::AddHeaderLeading(QWidget* header, QHBoxLayout* h)
{
    sLabelFX11 = new QLabel(header);
    QFont cap = sLabelFX11->font();
    // The caption is 1.6 times the default size, so a 9 pt font becomes 14.4 pt.
    cap.setPointSizeF(cap.pointSizeF() * 1.6);
    cap.setBold(true);
    sLabelFX11->setFont(cap);
    h->addWidget(sLabelFX11);
    h->addStretch();
    ImgRose = new QLabel(header);
    ImgRose->setFixedSize(56, 56);
    ImgRose->setAlignment(Qt::AlignCenter);
    h->addWidget(ImgRose);
}

void TfmTrainingMini::BuildBody(QHBoxLayout* body)
{
    sPageControl1 = new QTabWidget(this);
    sPageControl1->setDocumentMode(true);

    tsMonitoring = new QWidget();
    auto* mon = new QVBoxLayout(tsMonitoring);
    mon->setContentsMargins(0, 6, 0, 0);
    Chart1 = MakeBarChart(tsMonitoring, TMiniSessionController::RhythmBars);
    Chart1->setXTickMinimumStep(25);
    ChartThreshRR1 = AddThresholdLine(Chart1);
    mon->addWidget(Chart1);
    sPageControl1->addTab(tsMonitoring, QString());

    tsMedia = new QWidget();
    auto* media = new QGridLayout(tsMedia);
    media->setContentsMargins(0, 6, 0, 0);
    PaintBox1 = new QWidget(tsMedia);
    PaintBox1->setMinimumSize(240, 240);
    // PaintBox1's events pass through eventFilter, which draws the current rose on it.
    PaintBox1->installEventFilter(this);
    ChartBarRR = MakeBarChart(tsMedia, TTrainingMiniController::RecentBars);
    ChartBarRR->setXTickMinimumStep(5);
    ChartBarRR->setMinimumWidth(260);
    ChartBarRR->setMaximumWidth(420);
    // The threshold is read again on every call, so the colours follow the controller. With a
    // threshold of 800, an 820 ms bar is green and a 790 ms bar is grey.
    ChartBarRR->setBarColorRule([this](int, double v) {
        return v >= m_ctl->ThresholdRR() ? QColor(46, 160, 67) : QColor(150, 150, 150);
    });
    ChartThreshRR2 = AddThresholdLine(ChartBarRR);
    auto* side = new QVBoxLayout();
    sLabelFX12 = new QLabel(tsMedia);
    sLabelFX12->setAlignment(Qt::AlignCenter);
    LFlowersCnt = new QLabel(QStringLiteral("0"), tsMedia);
    LFlowersCnt->setAlignment(Qt::AlignCenter);
    QFont big = LFlowersCnt->font();
    big.setPointSizeF(big.pointSizeF() * 3);
    big.setBold(true);
    LFlowersCnt->setFont(big);
    LFlowersCnt->setStyleSheet(QStringLiteral("color: rgb(180, 20, 50);"));
    side->addWidget(sLabelFX12);
    side->addWidget(LFlowersCnt);
    side->addWidget(ChartBarRR, 1);
    media->addWidget(PaintBox1, 0, 0);
    media->addLayout(side, 0, 1);
    media->setColumnStretch(0, 1);
    sPageControl1->addTab(tsMedia, QString());

    // Dragging the threshold line on either chart sends the value to the controller, and Refresh
    // then draws that one threshold on both charts.
    for (BarPlot* c : {Chart1, ChartBarRR})
        connect(c, &PlotCanvas::horizontalLineDragFinished, this,
                [this](int, double value) { m_ctl->ThresholdDragged(float(value)); });
    body->addWidget(sPageControl1, 1);
}

void TfmTrainingMini::FormCreate()
{
    // Each text falls back to the given Russian default when the language tables lack the key.
    setWindowTitle(GetLangText("tf_mini.caption", "Тренинг по RR-интервалам"));
    sPageControl1->setTabText(0, GetLangText("tf_mini.tab1", "Настройки ЭКГ"));
    sPageControl1->setTabText(1, GetLangText("tf_mini.tab2", "Медиа"));
    Chart1->setTitle(GetLangText("tf_mini.chart_ecg.tt", "Ритмограмма"));
    Chart1->setLeftTitle(GetLangText("tf_mini.chart_ecg.lt", "RR, мс"));
    Chart1->setBottomTitle(GetLangText("tf_mini.chart_ecg.bt", "Удары"));
    TranslateCommonTexts();
    sLabelFX12->setText(TrainingTexts().LblFlowers);
}

// ---- seance ----

bool TfmTrainingMini::Execute(const QString& ID, const QString& /*TimeLimit*/,
                              const QString& /*BaseTimelimit*/, float /*SesLevel*/)
{
    EnsureBuilt();
    // The setup panel starts hidden at every seance.
    pSetup->hide();
    LFlowersCnt->setText(QStringLiteral("0"));
    sPageControl1->setCurrentWidget(tsMonitoring);
    m_closing = false;
    // A failed Begin still finishes the controller, and the dialog is never shown, so Execute
    // returns false.
    if (!m_ctl->Begin(ID)) {
        m_ctl->Finish();
        return false;
    }
    return RunModal();
}

void TfmTrainingMini::FormClose()
{
    // Stopping the timer here means no countdown tick reaches the controller after the window
    // closes.
    Timer2.stop();
    if (fmSesMessage && fmSesMessage->isVisible())
        fmSesMessage->hide();
}

bool TfmTrainingMini::eventFilter(QObject* o, QEvent* e)
{
    // When PaintRoseOn reports that it handled the event, QDialog's filter is skipped.
    return PaintRoseOn(PaintBox1, o, e, m_picsDir, m_ctl->GameRoseIndex()) ||
           QDialog::eventFilter(o, e);
}

// ---- what the controller tells ----

void TfmTrainingMini::BarsCleared(int chart)
{
    // Chart 0 is the rhythmogram and any other value is the recent-beats chart, as chosen by Bars.
    BarPlot* c = Bars(chart);
    for (int i = 0; i < c->slotCount(); ++i)
        c->setBarValue(i, 0);
}

void TfmTrainingMini::BarSet(int chart, int slot, float ms)
{
    Bars(chart)->setBarValue(slot, ms);
}

void TfmTrainingMini::MediaActivated()
{
    Refresh();
    // Refresh runs first because it is what shows the media tab while the threshold is active;
    // only then can the dialog switch to that tab.
    sPageControl1->setCurrentWidget(tsMedia);
}

void TfmTrainingMini::RoseChanged()
{
    LFlowersCnt->setText(QString::number(m_ctl->GameFlowers()));
    PaintBox1->update();
}

void TfmTrainingMini::Refresh()
{
    const TTrainingMiniController& c = *m_ctl;
    m_refreshing = true;
    sLabelFX11->setText(c.SessionCaption());
    ShowStartButton(c.StartButtonText(), c.IsCountingDown(), c.IsRecorded());
    ShowScale({Chart1, ChartBarRR});
    m_refreshing = false;

    const bool active = c.ThresholdActive();
    ShowThresholdLines({{Chart1, ChartThreshRR1}, {ChartBarRR, ChartThreshRR2}}, c.ThresholdRR(),
                       active);
    // The media tab (index 1) is shown only while the controller's threshold is active.
    SetTabShown(sPageControl1, sPageControl1->widget(1), active);

    m_roseIndicator.Show(ImgRose, c.RoseGreen());
    LFlowersCnt->setText(QString::number(c.GameFlowers()));
    // The isActive guards matter because starting an active QTimer restarts it and would push the
    // next tick back.
    if (c.IsCountingDown() && !Timer2.isActive())
        Timer2.start();
    else if (!c.IsCountingDown() && Timer2.isActive())
        Timer2.stop();
}

} // namespace pulvex
