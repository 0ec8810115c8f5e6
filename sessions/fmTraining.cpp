/*
 * Lays out the training window and serves as the view of a TTrainingController. The controller
 * pushes signal points, beats, RR values, sweeps and state changes through the ITrainingView
 * methods, and the window turns them into chart updates. Edits of the RR spin boxes and drags of a
 * threshold line go back to the controller. Refresh pulls the whole state back and sets
 * m_refreshing, so its own spin-box writes are not sent back. Timer2 feeds the controller's
 * countdown, and SyncTimers starts or stops it to follow IsCountingDown. SetEnvironment replaces
 * the controller.
 */
#include "sessions/fmTraining.h"

#include "platform/gui/TabVisibility.h"
#include "plots/BarPlot.h"
#include "plots/SignalPlot.h"
#include "sessions/fmSesMessage.h"
#include "shell/Paths.h"
#include "shell/lang/LangTables.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace pulvex {

TfmTraining* fmTraining = nullptr;

namespace {

const QColor kRRColor(200, 60, 40);
const QColor kThresholdColor(0, 0, 255);

} // namespace

TfmTraining::TfmTraining(QWidget* parent) : TSessionDialog(parent)
{
    // The pictures are decoded when the window first shows them, once for both windows.
    m_picsDir = AppDir + QStringLiteral("Pics/");
    m_roseIndicator.Load(m_picsDir);
    Timer2.setInterval(1000);
    // The lambda reads m_ctl at each tick, so it reaches the current controller even after
    // SetEnvironment has replaced it.
    connect(&Timer2, &QTimer::timeout, this, [this] { m_ctl->CountdownTick(); });

    TTrainingEnvironment env;
    // Only the base part is filled from the defaults; the other training members keep the values
    // they were constructed with.
    static_cast<TSessionEnvironment&>(env) = DefaultEnvironment();
    SetEnvironment(std::move(env));
}

TfmTraining::~TfmTraining() = default;

void TfmTraining::SetEnvironment(TTrainingEnvironment env)
{
    // The global box is copied as it is at this moment; a later change to fmSesMessage does not
    // reach this controller.
    if (!env.SesMessage)
        env.SesMessage = fmSesMessage;
    // Assigning the new controller destroys the previous one, so any reference taken through
    // Controller() before this call no longer refers to a live object.
    m_ctl = std::make_unique<TTrainingController>(std::move(env));
    m_ctl->SetView(this);
    ControllerChanged();
}

void TfmTraining::AttachController()
{
    TSessionDialog::AttachController();
    // After the base attach, the controller is told how many rose pictures GameRoseCount finds in
    // m_picsDir.
    m_ctl->SetRoseCount(GameRoseCount(m_picsDir));
}

// ---- layout ----

void TfmTraining::BuildWidgets()
{
    BuildWindow(false);
    // Texts come after the build because TranslateTexts writes into the groups, labels and charts
    // the build hooks create.
    TranslateTexts();
}

void TfmTraining::BuildBody(QHBoxLayout* body)
{
    sPageControl1 = new QTabWidget(this);
    sPageControl1->setDocumentMode(true);

    tsMonitoring = new QWidget();
    auto* mon = new QVBoxLayout(tsMonitoring);
    mon->setContentsMargins(0, 6, 0, 0);
    Chart1 = MakeSignalChart(tsMonitoring);
    Chart3 = new SignalPlot(tsMonitoring);
    Chart3->setSeriesColor(kRRColor);
    Chart3->setSeriesWidth(2);
    Chart4 = new SignalPlot(tsMonitoring); // the spectrum chart is kept hidden
    Chart4->hide();
    // The signal chart takes 3 parts of the height and the RR chart 2.
    mon->addWidget(Chart1, 3);
    mon->addWidget(Chart3, 2);
    PlotHLine line;
    line.color = kThresholdColor;
    line.width = 2;
    line.draggable = false;
    // The line starts hidden; Refresh decides its visibility through ShowThresholdLines. The same
    // settings are reused for the bar chart's line below.
    line.visible = false;
    m_threshLine1 = Chart3->addHorizontalLine(line);
    sPageControl1->addTab(tsMonitoring, QString());

    tsMedia = new QWidget();
    auto* media = new QGridLayout(tsMedia);
    media->setContentsMargins(0, 6, 0, 0);
    PaintBox1 = new QWidget(tsMedia);
    PaintBox1->setMinimumSize(240, 240);
    // With this filter, eventFilter can paint the rose onto this plain widget.
    PaintBox1->installEventFilter(this);
    Chart5 = new SignalPlot(tsMedia);
    Chart5->setSeriesColor(SignalColor());
    Chart5->setMinimumHeight(110);
    Chart5->setMaximumHeight(170);
    ChartBarRR = new BarPlot(tsMedia);
    ChartBarRR->setSlotCount(1);
    ChartBarRR->setXAxisFormat(PlotCanvas::XAxisFormat::None);
    ChartBarRR->setBarWidthFraction(0.6);
    ChartBarRR->setMinimumWidth(150);
    ChartBarRR->setMaximumWidth(240);
    // Bars at or above the controller's current threshold are green, the others grey: with a
    // threshold of 800 ms, 820 is green and 790 grey.
    ChartBarRR->setBarColorRule([this](int, double v) {
        return v >= m_ctl->ThresholdRR() ? QColor(46, 160, 67) : QColor(150, 150, 150);
    });
    m_threshLine2 = ChartBarRR->addHorizontalLine(line);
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
    media->addWidget(Chart5, 1, 0, 1, 2);
    media->setColumnStretch(0, 1);
    media->setRowStretch(0, 1);
    sPageControl1->addTab(tsMedia, QString());

    // A finished drag on either chart's line sends its value to the controller; the first lambda
    // argument is ignored.
    for (PlotCanvas* c : {static_cast<PlotCanvas*>(Chart3), static_cast<PlotCanvas*>(ChartBarRR)})
        connect(c, &PlotCanvas::horizontalLineDragFinished, this,
                [this](int, double value) { m_ctl->ThresholdDragged(float(value)); });

    body->addWidget(sPageControl1, 1);
}

void TfmTraining::AddHeaderLeading(QWidget* header, QHBoxLayout* h)
{
    sLabelFX11 = new QLabel(header);
    QFont cap = sLabelFX11->font();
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

void TfmTraining::AddScaleGroups(QFrame* panel, QVBoxLayout* v)
{
    m_scaleGroup = new QGroupBox(panel);
    auto* sf = new QFormLayout(m_scaleGroup);
    edtScaleMin = MakeSpin(m_scaleGroup, -100000, 100000, 1, 50);
    edtScaleMax = MakeSpin(m_scaleGroup, -100000, 100000, 1, 50);
    // The min and max spins are made but kept hidden, so only the time interval is editable in
    // this group.
    edtScaleMin->hide();
    edtScaleMax->hide();
    edtScaleInterval = MakeSpin(m_scaleGroup, 0.5, 120, 1, 0.5);
    sLabelFX4 = new QLabel(m_scaleGroup);
    sf->addRow(sLabelFX4, edtScaleInterval);
    v->addWidget(m_scaleGroup);

    m_rrGroup = new QGroupBox(panel);
    auto* rf = new QFormLayout(m_rrGroup);
    edtRRMin = MakeSpin(m_rrGroup, 0, 5000, 1, 50);
    edtRRMax = MakeSpin(m_rrGroup, 0, 5000, 1, 50);
    edtRRTime = MakeSpin(m_rrGroup, 1, 3600, 1, 5);
    sLabelFX14 = new QLabel(m_rrGroup);
    sLabelFX15 = new QLabel(m_rrGroup);
    sLabelFX16 = new QLabel(m_rrGroup);
    rf->addRow(sLabelFX14, edtRRMin);
    rf->addRow(sLabelFX15, edtRRMax);
    rf->addRow(sLabelFX16, edtRRTime);
    v->addWidget(m_rrGroup);

    // A value reaches the controller only when m_refreshing is false; while Refresh writes the
    // spins, each change is dropped so it does not loop back into the controller.
    connect(edtRRTime, &QDoubleSpinBox::valueChanged, this, [this](double x) {
        if (!m_refreshing)
            m_ctl->SetRRTime(float(x));
    });
    connect(edtRRMin, &QDoubleSpinBox::valueChanged, this, [this](double x) {
        if (!m_refreshing)
            m_ctl->SetRRMin(float(x));
    });
    connect(edtRRMax, &QDoubleSpinBox::valueChanged, this, [this](double x) {
        if (!m_refreshing)
            m_ctl->SetRRMax(float(x));
    });
}

void TfmTraining::TranslateTexts()
{
    const TTrainingCommonTexts& t = TrainingTexts();
    setWindowTitle(GetLangText("tf.caption", "Тренинг с биологической обратной связью"));
    TranslateCommonTexts();
    // Group titles are trimmed; the row labels take their texts as given.
    m_scaleGroup->setTitle(t.LblECGScale.trimmed());
    sLabelFX4->setText(t.LblTimeScale);
    m_rrGroup->setTitle(t.LblRRScale.trimmed());
    sLabelFX14->setText(t.LblRRScaleMin);
    sLabelFX15->setText(t.LblRRScaleMax);
    sLabelFX16->setText(t.LblTimeScale);
    sLabelFX12->setText(t.LblFlowers);
    // Tab 0's text is set in Execute, since it depends on the device kind.
    sPageControl1->setTabText(1, GetLangText("tf.tab2", "Медиа"));
    // Also the title a table without the pulse oximeter's row keeps.
    Chart1->setTitle(GetLangText("tf.chart_ecg.tt", "ЭКГ"));
    Chart1->setLeftTitle(GetLangText("tf.chart_ecg.lt", "мкВ"));
    Chart1->setBottomTitle(GetLangText("tf.chart_ecg.bt", "Время"));
    Chart3->setTitle(GetLangText("tf.chart_rr.tt", "RR-интервал (сглаженный)"));
    Chart3->setLeftTitle(GetLangText("tf.chart_rr.lt", "RR, мс"));
    Chart3->setBottomTitle(GetLangText("tf.chart_rr.bt", "Время"));
    Chart4->setTitle(GetLangText("tf.chart_spec.tt", "Спектр"));
    Chart4->setLeftTitle(GetLangText("tf.chart_spec.lt", "Мощность"));
    Chart4->setBottomTitle(GetLangText("tf.chart_spec.bt", "Частота, Гц"));
}

// ---- seance ----

bool TfmTraining::Execute(const QString& ID, const QString& TimeLimit,
                          const QString& /*BaseTimelimit*/, float SesLevel)
{
    EnsureBuilt();
    pSetup->hide();
    LFlowersCnt->setText(QStringLiteral("0"));
    sGroupBox2->setVisible(DeviceKind == dtECG);
    const TTrainingCommonTexts& t = TrainingTexts();
    QGroupBox* scale = m_scaleGroup;
    QString chartTitle;
    if (DeviceKind == dtPPG) {
        // The second argument is the fallback, so a missing key keeps the current title.
        setWindowTitle(GetLangText("tf.caption.ppg", windowTitle()));
        sPageControl1->setTabText(0, GetLangText("tf.tab1.ppg", "Настройки ФПГ"));
        scale->setTitle(t.LblPPGScale.trimmed());
        // Only the first line of the current chart title is used as the fallback; any later lines
        // are dropped.
        chartTitle = GetLangText("tf.chart_ecg.tt.ppg", Chart1->title().section(u'\n', 0, 0));
    } else {
        setWindowTitle(GetLangText("tf.caption", windowTitle()));
        sPageControl1->setTabText(0, GetLangText("tf.tab1", "Настройки ЭКГ"));
        scale->setTitle(t.LblECGScale.trimmed());
        chartTitle = GetLangText("tf.chart_ecg.tt", Chart1->title().section(u'\n', 0, 0));
    }
    m_ctl->SetChart1TitleText(chartTitle);
    // Cleared before Begin, so a close flag from a previous seance does not carry over into this
    // one.
    m_closing = false;
    // If the controller does not begin, the window is never shown and the call reports failure.
    if (!m_ctl->Begin(ID, TimeLimit, SesLevel))
        return false;
    return RunModal();
}

void TfmTraining::FormClose()
{
    // The countdown stops with the window, so no later run starts recording unasked.
    Timer2.stop();
    // A session box still up is hidden along with this window; its hideEvent stops its own
    // countdown.
    if (fmSesMessage && fmSesMessage->isVisible())
        fmSesMessage->hide();
}

bool TfmTraining::eventFilter(QObject* o, QEvent* e)
{
    // PaintRoseOn gets every event of the watched objects together with the controller's current
    // rose index; a true result ends handling, otherwise the base filter runs.
    return PaintRoseOn(PaintBox1, o, e, m_picsDir, m_ctl->GameRoseIndex()) ||
           QDialog::eventFilter(o, e);
}

// ---- what the controller tells ----

void TfmTraining::ChartsReset()
{
    for (SignalPlot* c : {Chart1, Chart5, Chart3}) {
        c->clearSeries();
        c->clearMarkers();
    }
    // The signal and RR charts lose both series and markers, and the single bar drops to 0.
    ChartBarRR->setBarValue(0, 0);
    ApplyWindows();
}

void TfmTraining::SignalPoint(float t, float value)
{
    // Each sample goes to both the monitoring chart and the media tab's chart, so the two show the
    // same trace.
    Chart1->appendPoint(t, value);
    Chart5->appendPoint(t, value);
}

void TfmTraining::BeatPoint(float t, float value)
{
    const PlotMarker m = BeatMarker(t, value);
    Chart1->appendMarker(m);
    Chart5->appendMarker(m);
}

void TfmTraining::RRPoint(float t, float rrMs)
{
    Chart3->appendPoint(t, rrMs);
    m_lastRR = rrMs;
}

void TfmTraining::SignalSwept()
{
    // A signal sweep clears only the two signal charts; the RR chart keeps its points and only
    // gets a new window in RRSwept.
    for (SignalPlot* c : {Chart1, Chart5}) {
        c->clearSeries();
        c->clearMarkers();
    }
    ApplyWindows();
}

void TfmTraining::RRSwept()
{
    ApplyWindows();
}

void TfmTraining::MediaActivated()
{
    Refresh();
    // Refresh runs first, so the media tab's visibility already follows the threshold state when
    // the tab is made current.
    sPageControl1->setCurrentWidget(tsMedia);
}

void TfmTraining::RoseChanged()
{
    LFlowersCnt->setText(QString::number(m_ctl->GameFlowers()));
    // update only schedules a repaint, which reaches PaintRoseOn through the event filter.
    PaintBox1->update();
}

void TfmTraining::CloseRequested()
{
    CloseLater();
}

void TfmTraining::StateChanged()
{
    Refresh();
}

void TfmTraining::ApplyWindows()
{
    const TTrainingController& c = *m_ctl;
    // The second argument is the window width: an axis from 10 to 20 gives start 10 and width 10.
    Chart1->setVisibleWindow(c.SignalAxisMin(), c.SignalAxisMax() - c.SignalAxisMin());
    Chart5->setVisibleWindow(c.SignalAxisMin(), c.SignalAxisMax() - c.SignalAxisMin());
    Chart3->setVisibleWindow(c.RRAxisMin(), c.RRAxisMax() - c.RRAxisMin());
}

void TfmTraining::SyncTimers()
{
    // The timer is started only on the change into counting down, so repeated refreshes do not
    // restart a running interval.
    if (m_ctl->IsCountingDown() && !Timer2.isActive())
        Timer2.start();
    else if (!m_ctl->IsCountingDown() && Timer2.isActive())
        Timer2.stop();
}

void TfmTraining::Refresh()
{
    const TTrainingController& c = *m_ctl;
    // Every setValue before the flag is cleared below fires valueChanged; the flag keeps those
    // changes from going back to the controller.
    m_refreshing = true;
    sLabelFX11->setText(c.SessionCaption());
    ShowTime(c.LengthText(), c.MaxTime());
    ShowStartButton(c.StartButtonText(), c.IsCountingDown(), c.StartButtonStops());
    Chart1->setTitle(c.Chart1Title());

    ShowSignalSettings();
    edtRRMin->setValue(c.RRMin());
    edtRRMax->setValue(c.RRMax());
    edtRRTime->setValue(c.RRTime());
    m_refreshing = false;

    // Min and max are put in order first, so a reversed pair such as min 1200 and max 600 still
    // gives the range 600 to 1200.
    const double sLo = std::min(c.ScaleMin(), c.ScaleMax());
    const double sHi = std::max(c.ScaleMin(), c.ScaleMax());
    Chart1->setValueRange(sLo, sHi);
    Chart5->setValueRange(sLo, sHi);
    const double rLo = std::min(c.RRMin(), c.RRMax());
    const double rHi = std::max(c.RRMin(), c.RRMax());
    Chart3->setValueRange(rLo, rHi);
    ChartBarRR->setValueRange(rLo, rHi);
    ApplyWindows();

    const bool active = c.ThresholdActive();
    ShowThresholdLines({{Chart3, m_threshLine1}, {ChartBarRR, m_threshLine2}}, c.ThresholdRR(),
                       active);
    // The media tab is shown only while the threshold is active.
    SetTabShown(sPageControl1, sPageControl1->widget(1), active);
    // The single bar shows the controller's smoothed RR, coloured by the rule set in BuildBody.
    ChartBarRR->setBarValue(0, c.SmoothedRR());

    m_roseIndicator.Show(ImgRose, c.RoseGreen());
    LFlowersCnt->setText(QString::number(c.GameFlowers()));
    // Timer2 is brought in line with the controller's countdown state on every refresh.
    SyncTimers();
}

} // namespace pulvex
