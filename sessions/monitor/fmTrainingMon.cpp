#include "sessions/monitor/fmTrainingMon.h"

#include "plots/SignalPlot.h"
#include "sessions/PlayBeep.h"
#include "sessions/SessionRecords.h"
#include "sessions/TrainingDevices.h"
#include "shell/Database.h"
#include "shell/lang/LangTables.h"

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

TfmTrainingMon* fmTrainingMon = nullptr;

namespace {

const QColor kSignalColor(20, 70, 150);
const QColor kBeatColor(220, 40, 40);

QDoubleSpinBox* MakeSpin(QWidget* parent, double lo, double hi, int decimals, double step)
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

} // namespace

TfmTrainingMon::TfmTrainingMon(QWidget* parent) : QDialog(parent)
{
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
    BuildWindow();
    FormCreate();
    Timer1.setInterval(100);
    connect(&Timer1, &QTimer::timeout, this, [this] { m_ctl->ReadTick(); });

    TTrainingMonEnvironment env;
    env.Devices = DefaultTrainingDeviceAccess();
    m_files = std::make_unique<TBFDSessionFiles>();
    m_settings = std::make_unique<TPatientSettings>(&Database);
    env.Files = m_files.get();
    env.Settings = m_settings.get();
    env.Now = [] { return QDateTime::currentDateTime(); };
    env.Beep = [] { PlayBeep(); };
    SetEnvironment(std::move(env));
}

TfmTrainingMon::~TfmTrainingMon() = default;

void TfmTrainingMon::SetEnvironment(TTrainingMonEnvironment env)
{
    m_ctl = std::make_unique<TTrainingMonController>(std::move(env));
    m_ctl->SetView(this);
    m_ctl->SetPlayBeep(cbPlayBeep->isChecked());
    m_ctl->SetInvert(cbInvert->isChecked());
    m_ctl->SetScaleAuto(cbScaleAuto->isChecked());
}

// ---- layout ----

void TfmTrainingMon::BuildWindow()
{
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(8, 8, 8, 8);
    root->setSpacing(6);
    root->addWidget(BuildHeader());
    auto* body = new QHBoxLayout();
    body->setSpacing(8);
    Chart1 = new SignalPlot(this);
    Chart1->setSeriesColor(kSignalColor);
    Chart1->setSeriesWidth(1.4);
    body->addWidget(Chart1, 1);
    pSetup = static_cast<QFrame*>(BuildSetupPanel());
    body->addWidget(pSetup);
    root->addLayout(body, 1);
    resize(1100, 720);
}

QWidget* TfmTrainingMon::BuildHeader()
{
    auto* header = new QFrame(this);
    header->setObjectName(QStringLiteral("header"));
    header->setFrameShape(QFrame::StyledPanel);
    header->setStyleSheet(QStringLiteral("QFrame#header { background: rgb(244, 247, 251); }"));
    auto* h = new QHBoxLayout(header);
    h->setContentsMargins(12, 8, 12, 8);
    h->setSpacing(14);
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
    gTime->setMinimumWidth(220);
    lTime2 = new QLabel(header);
    lTime2->setFont(time);
    lTime2->setStyleSheet(QStringLiteral("color: rgb(110, 110, 110);"));
    h->addWidget(lTime1);
    h->addWidget(gTime, 1);
    h->addWidget(lTime2);
    h->addSpacing(10);
    sbStart = new QPushButton(header);
    sbStart->setMinimumSize(190, 46);
    QFont bf = sbStart->font();
    bf.setPointSizeF(bf.pointSizeF() * 1.25);
    bf.setBold(true);
    sbStart->setFont(bf);
    sbStart->setAutoDefault(false);
    connect(sbStart, &QPushButton::clicked, this, [this] { m_ctl->StartClick(); });
    h->addWidget(sbStart);
    bSetup = new QToolButton(header);
    bSetup->setMinimumHeight(46);
    bSetup->setToolButtonStyle(Qt::ToolButtonTextOnly);
    connect(bSetup, &QToolButton::clicked, this,
            [this] { pSetup->setVisible(!pSetup->isVisible()); });
    h->addWidget(bSetup);
    return header;
}

QWidget* TfmTrainingMon::BuildSetupPanel()
{
    auto* panel = new QFrame(this);
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setFixedWidth(270);
    auto* v = new QVBoxLayout(panel);
    m_setupHeading = new QLabel(panel);
    QFont hf = m_setupHeading->font();
    hf.setBold(true);
    m_setupHeading->setFont(hf);
    v->addWidget(m_setupHeading);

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

    connect(edtScaleMin, &QDoubleSpinBox::valueChanged, this, [this](double x) {
        if (!m_refreshing)
            m_ctl->SetScaleMin(float(x));
    });
    connect(edtScaleMax, &QDoubleSpinBox::valueChanged, this, [this](double x) {
        if (!m_refreshing)
            m_ctl->SetScaleMax(float(x));
    });
    connect(edtScaleInterval, &QDoubleSpinBox::valueChanged, this, [this](double x) {
        if (!m_refreshing)
            m_ctl->SetScaleInterval(float(x));
    });
    connect(cbScaleAuto, &QCheckBox::toggled, this, [this](bool on) { m_ctl->SetScaleAuto(on); });
    auto algorithm = [this] {
        if (!m_refreshing)
            m_ctl->SetAlgorithm(cbAlgorithmManual->isChecked(),
                                float(edtAlgorithmThreshold->value()),
                                float(edtAlgorithmSkipTime->value()));
    };
    connect(cbAlgorithmManual, &QCheckBox::toggled, this, algorithm);
    connect(edtAlgorithmThreshold, &QDoubleSpinBox::valueChanged, this, algorithm);
    connect(edtAlgorithmSkipTime, &QDoubleSpinBox::valueChanged, this, algorithm);
    connect(cbInvert, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_refreshing)
            m_ctl->SetInvert(on);
    });
    connect(cbPlayBeep, &QCheckBox::toggled, this, [this](bool on) { m_ctl->SetPlayBeep(on); });
    connect(sSpeedButton1, &QPushButton::clicked, this, [this] { m_ctl->SaveSettings(); });
    return panel;
}

void TfmTrainingMon::FormCreate()
{
    const TTrainingCommonTexts& t = TrainingTexts();
    setWindowTitle(GetLangText("tf_mon.caption", "Мониторинг"));
    m_chartTitle = QStringLiteral("ЭКГ");
    Chart1->setTitle(m_chartTitle);
    Chart1->setLeftTitle(GetLangText("tf_mon.chart_ecg.lt", "мкВ"));
    Chart1->setBottomTitle(GetLangText("tf_mon.chart_ecg.bt", "Время"));
    m_setupHeading->setText(t.LblSetup);
    sGroupBox1->setTitle(t.LblECGScale.trimmed());
    m_timeScaleLabel->setText(t.LblTimeScale);
    cbPlayBeep->setText(t.LblBeep);
    sGroupBox2->setTitle(t.LblAlg.trimmed());
    cbAlgorithmManual->setText(t.LblAlg2);
    m_thresholdLabel->setText(t.LblAlg3);
    m_skipLabel->setText(t.LblAlg4);
    cbInvert->setText(t.LblInv.trimmed());
    sSpeedButton1->setText(t.BtnSave);
    bSetup->setText(t.BtnSetup);
    bSetup->setToolTip(t.BtnSetupHint);
    cbScaleAuto->setText(t.ScaleAuto);
    m_scaleMinLabel->setText(t.ScaleMin);
    m_scaleMaxLabel->setText(t.ScaleMax);
}

// ---- seance ----

bool TfmTrainingMon::Execute(const QString& ID, const QString& TimeLimit)
{
    m_closing = false;
    if (!m_ctl->Begin(ID, TimeLimit))
        return false;
    pSetup->hide();
    const TTrainingCommonTexts& t = TrainingTexts();
    const bool ppg = m_ctl->Kind() == dtPPG;
    sGroupBox2->setVisible(m_ctl->Kind() == dtECG);
    sGroupBox1->setTitle((ppg ? t.LblPPGScale : t.LblECGScale).trimmed());
    m_ctl->SetChart1TitleText(ppg ? GetLangText("tf_mon.chart_ecg.tt.ppg", m_chartTitle)
                                  : GetLangText("tf_mon.chart_ecg.tt", m_chartTitle));
    Refresh();
    setWindowState(windowState() | Qt::WindowMaximized);
    Timer1.start();
    exec();
    return m_ctl->Finish();
}

void TfmTrainingMon::FormClose()
{
    Timer1.stop();
    m_ctl->Close();
}

void TfmTrainingMon::done(int r)
{
    if (!m_closing) {
        m_closing = true;
        FormClose();
    }
    QDialog::done(r);
}

void TfmTrainingMon::keyPressEvent(QKeyEvent* e)
{
    // Escape must not end a recording by accident.
    if (e->key() == Qt::Key_Escape)
        return;
    QDialog::keyPressEvent(e);
}

// ---- what the controller tells ----

void TfmTrainingMon::ChartsReset()
{
    Chart1->clearSeries();
    Chart1->clearMarkers();
    ApplyWindow();
}

void TfmTrainingMon::SignalPoint(float t, float value)
{
    Chart1->appendPoint(t, value);
}

void TfmTrainingMon::BeatPoint(float t, float value)
{
    PlotMarker m;
    m.time = t;
    m.value = value;
    m.shape = MarkerShape::Dot;
    m.color = kBeatColor;
    m.size = 7;
    Chart1->appendMarker(m);
}

void TfmTrainingMon::SignalSwept()
{
    Chart1->clearSeries();
    Chart1->clearMarkers();
    ApplyWindow();
}

void TfmTrainingMon::StateChanged()
{
    Refresh();
}

void TfmTrainingMon::CloseRequested()
{
    // After the handler that asked has returned: nothing closes in the middle of a tick.
    QMetaObject::invokeMethod(
        this, [this] { close(); }, Qt::QueuedConnection);
}

void TfmTrainingMon::ApplyWindow()
{
    const TTrainingMonController& c = *m_ctl;
    Chart1->setVisibleWindow(c.SignalAxisMin(), c.SignalAxisMax() - c.SignalAxisMin());
}

void TfmTrainingMon::Refresh()
{
    const TTrainingMonController& c = *m_ctl;
    m_refreshing = true;
    lTime1->setText(c.ElapsedText());
    lTime2->setText(c.LengthText());
    gTime->setMaximum(std::max(c.Length(), 1));
    gTime->setValue(std::min(c.Progress(), c.Length()));
    if (sbStart->text() != c.StartButtonText())
        sbStart->setText(c.StartButtonText());
    const char* style = c.IsRecorded() ? "QPushButton { background: rgb(200, 45, 45); color: "
                                         "white; border-radius: 6px; }"
                                       : "QPushButton { background: rgb(40, 150, 70); color: "
                                         "white; border-radius: 6px; }";
    if (sbStart->styleSheet() != QLatin1String(style))
        sbStart->setStyleSheet(QLatin1String(style));
    const QString title = c.Chart1Title();
    if (Chart1->title() != title)
        Chart1->setTitle(title);
    edtScaleMin->setValue(c.ScaleMin());
    edtScaleMax->setValue(c.ScaleMax());
    edtScaleInterval->setValue(c.ScaleInterval());
    cbAlgorithmManual->setChecked(c.AlgorithmManual());
    edtAlgorithmThreshold->setValue(c.AlgorithmThreshold());
    edtAlgorithmSkipTime->setValue(c.AlgorithmSkipTime());
    m_refreshing = false;
    Chart1->setValueRange(std::min(c.ScaleMin(), c.ScaleMax()),
                          std::max(c.ScaleMin(), c.ScaleMax()));
    ApplyWindow();
    if (!c.IsReading() && Timer1.isActive())
        Timer1.stop();
}

} // namespace pulvex
