#include "sessions/SessionDialog.h"

#include "plots/SignalPlot.h"
#include "sessions/PlayBeep.h"
#include "sessions/SessionRecords.h"
#include "sessions/TrainingDevices.h"
#include "shell/Database.h"

#include <QApplication>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace pulvex {

namespace {

const QColor kSignalColor(20, 70, 150);
const QColor kBeatColor(220, 40, 40);

} // namespace

TSessionDialog::TSessionDialog(QWidget* parent) : TSeanceWindow(parent) {}

TSessionDialog::~TSessionDialog() = default;

TSessionEnvironment TSessionDialog::DefaultEnvironment()
{
    TSessionEnvironment env;
    env.Devices = DefaultTrainingDeviceAccess();
    MakeProgramRecords(env.Files, env.Settings);
    env.Now = [] { return QDateTime::currentDateTime(); };
    env.Beep = [] { PlayBeep(); };
    return env;
}

void TSessionDialog::AttachController()
{
    SessionController().SetPlayBeep(cbPlayBeep->isChecked());
    SessionController().SetInvert(cbInvert->isChecked());
    if (cbScaleAuto)
        SessionController().SetScaleAuto(cbScaleAuto->isChecked());
}

// ---- layout ----

QDoubleSpinBox* TSessionDialog::MakeSpin(QWidget* parent, double lo, double hi, int decimals,
                                         double step)
{
    auto* e = new QDoubleSpinBox(parent);
    e->setRange(lo, hi);
    e->setDecimals(decimals);
    e->setSingleStep(step);
    // Shown with the decimal comma; stored as dot text by the controller.
    e->setLocale(QLocale(QLocale::Russian, QLocale::Russia));
    e->setKeyboardTracking(false);
    return e;
}

QColor TSessionDialog::SignalColor()
{
    return kSignalColor;
}

SignalPlot* TSessionDialog::MakeSignalChart(QWidget* parent)
{
    auto* chart = new SignalPlot(parent);
    chart->setSeriesColor(kSignalColor);
    chart->setSeriesWidth(1.4);
    return chart;
}

PlotMarker TSessionDialog::BeatMarker(float t, float value)
{
    PlotMarker m;
    m.time = t;
    m.value = value;
    m.shape = MarkerShape::Dot;
    m.color = kBeatColor;
    m.size = 7;
    return m;
}

void TSessionDialog::BuildWindow(bool gaugeStretches)
{
    QHBoxLayout* body = LayOutColumn(BuildHeader(gaugeStretches));
    BuildBody(body);
    pSetup = BuildSetupPanel();
    body->addWidget(pSetup);
}

QWidget* TSessionDialog::BuildHeader(bool gaugeStretches)
{
    QHBoxLayout* h = nullptr;
    QFrame* header = MakeHeader(h);
    AddHeaderLeading(header, h);
    lTime1 = new QLabel(header);
    QFont time = lTime1->font();
    time.setPointSizeF(time.pointSizeF() * 1.6);
    time.setBold(true);
    lTime1->setFont(time);
    lTime1->setMinimumWidth(70);
    lTime1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    gTime = new QProgressBar(header);
    gTime->setTextVisible(false);
    gTime->setFixedHeight(14);
    if (gaugeStretches)
        gTime->setMinimumWidth(220);
    else
        gTime->setFixedWidth(220);
    lTime2 = new QLabel(header);
    lTime2->setFont(time);
    lTime2->setStyleSheet(QStringLiteral("color: rgb(110, 110, 110);"));
    h->addWidget(lTime1);
    h->addWidget(gTime, gaugeStretches ? 1 : 0);
    h->addWidget(lTime2);
    h->addSpacing(10);
    AddStartAndSetup(header, h);
    return header;
}

QFrame* TSessionDialog::BuildSetupPanel()
{
    QVBoxLayout* v = nullptr;
    QFrame* panel = MakeSetupPanel(v, m_setupHeading);
    AddScaleGroups(panel, v);

    cbPlayBeep = new QCheckBox(panel);
    v->addWidget(cbPlayBeep);

    sGroupBox2 = new QGroupBox(panel);
    auto* af = new QFormLayout(sGroupBox2);
    cbInvert = new QCheckBox(sGroupBox2);
    cbAlgorithmManual = new QCheckBox(sGroupBox2);
    edtAlgorithmThreshold = MakeSpin(sGroupBox2, 0, 10000, 0, 10);
    edtAlgorithmSkipTime = MakeSpin(sGroupBox2, 0, 3000, 0, 10);
    m_thresholdLabel = new QLabel(sGroupBox2);
    m_skipLabel = new QLabel(sGroupBox2);
    af->addRow(cbInvert);
    af->addRow(cbAlgorithmManual);
    af->addRow(m_thresholdLabel, edtAlgorithmThreshold);
    af->addRow(m_skipLabel, edtAlgorithmSkipTime);
    v->addWidget(sGroupBox2);
    v->addStretch();
    sSpeedButton1 = new QPushButton(panel);
    sSpeedButton1->setAutoDefault(false);
    v->addWidget(sSpeedButton1);

    connect(edtScaleInterval, &QDoubleSpinBox::valueChanged, this, [this](double x) {
        if (!m_refreshing)
            SessionController().SetScaleInterval(float(x));
    });
    auto algorithm = [this] {
        if (!m_refreshing)
            SessionController().SetAlgorithm(cbAlgorithmManual->isChecked(),
                                             float(edtAlgorithmThreshold->value()),
                                             float(edtAlgorithmSkipTime->value()));
    };
    connect(cbAlgorithmManual, &QCheckBox::toggled, this, algorithm);
    connect(edtAlgorithmThreshold, &QDoubleSpinBox::valueChanged, this, algorithm);
    connect(edtAlgorithmSkipTime, &QDoubleSpinBox::valueChanged, this, algorithm);
    connect(cbInvert, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_refreshing)
            SessionController().SetInvert(on);
    });
    connect(cbPlayBeep, &QCheckBox::toggled, this,
            [this](bool on) { SessionController().SetPlayBeep(on); });
    connect(sSpeedButton1, &QPushButton::clicked, this,
            [this] { SessionController().SaveSettings(); });
    return panel;
}

void TSessionDialog::TranslateCommonTexts()
{
    const TTrainingCommonTexts& t = TrainingTexts();
    m_setupHeading->setText(t.LblSetup);
    cbPlayBeep->setText(t.LblBeep);
    sGroupBox2->setTitle(t.LblAlg.trimmed());
    cbAlgorithmManual->setText(t.LblAlg2);
    m_thresholdLabel->setText(t.LblAlg3);
    m_skipLabel->setText(t.LblAlg4);
    cbInvert->setText(t.LblInv.trimmed());
    sSpeedButton1->setText(t.BtnSave);
    bSetup->setText(t.BtnSetup);
    bSetup->setToolTip(t.BtnSetupHint);
}

void TSessionDialog::AddSignalScaleGroup(QFrame* panel, QVBoxLayout* v)
{
    sGroupBox1 = new QGroupBox(panel);
    auto* sf = new QFormLayout(sGroupBox1);
    cbScaleAuto = new QCheckBox(sGroupBox1);
    cbScaleAuto->setChecked(true);
    edtScaleMin = MakeSpin(sGroupBox1, -100000, 100000, 1, 50);
    edtScaleMax = MakeSpin(sGroupBox1, -100000, 100000, 1, 50);
    edtScaleInterval = MakeSpin(sGroupBox1, 0.5, 120, 1, 0.5);
    m_scaleMinLabel = new QLabel(sGroupBox1);
    m_scaleMaxLabel = new QLabel(sGroupBox1);
    m_timeScaleLabel = new QLabel(sGroupBox1);
    sf->addRow(cbScaleAuto);
    sf->addRow(m_scaleMinLabel, edtScaleMin);
    sf->addRow(m_scaleMaxLabel, edtScaleMax);
    sf->addRow(m_timeScaleLabel, edtScaleInterval);
    v->addWidget(sGroupBox1);

    connect(edtScaleMin, &QDoubleSpinBox::valueChanged, this, [this](double x) {
        if (!m_refreshing)
            SessionController().SetScaleMin(float(x));
    });
    connect(edtScaleMax, &QDoubleSpinBox::valueChanged, this, [this](double x) {
        if (!m_refreshing)
            SessionController().SetScaleMax(float(x));
    });
    connect(cbScaleAuto, &QCheckBox::toggled, this,
            [this](bool on) { SessionController().SetScaleAuto(on); });
}

void TSessionDialog::TranslateSignalScaleGroup(bool ppg)
{
    const TTrainingCommonTexts& t = TrainingTexts();
    sGroupBox1->setTitle((ppg ? t.LblPPGScale : t.LblECGScale).trimmed());
    m_timeScaleLabel->setText(t.LblTimeScale);
    cbScaleAuto->setText(t.ScaleAuto);
    m_scaleMinLabel->setText(t.ScaleMin);
    m_scaleMaxLabel->setText(t.ScaleMax);
}

void TSessionDialog::ClearSignalChart()
{
    Chart1->clearSeries();
    Chart1->clearMarkers();
    ShowSignalWindow();
}

void TSessionDialog::ShowSignalWindow()
{
    const TSessionController& c = SessionController();
    Chart1->setVisibleWindow(c.SignalAxisMin(), c.SignalAxisMax() - c.SignalAxisMin());
}

// ---- showing the controller ----

void TSessionDialog::ShowTime(const QString& lengthText, int length)
{
    const TSessionController& c = SessionController();
    lTime1->setText(c.ElapsedText());
    lTime2->setText(lengthText);
    gTime->setMaximum(std::max(length, 1));
    gTime->setValue(std::min(c.Progress(), length));
}

void TSessionDialog::ShowSignalSettings()
{
    const TSessionController& c = SessionController();
    edtScaleMin->setValue(c.ScaleMin());
    edtScaleMax->setValue(c.ScaleMax());
    edtScaleInterval->setValue(c.ScaleInterval());
    cbAlgorithmManual->setChecked(c.AlgorithmManual());
    edtAlgorithmThreshold->setValue(c.AlgorithmThreshold());
    edtAlgorithmSkipTime->setValue(c.AlgorithmSkipTime());
}

} // namespace pulvex
