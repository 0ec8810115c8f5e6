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

TSessionDialog::TSessionDialog(QWidget* parent) : QDialog(parent)
{
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
    Timer1.setInterval(100);
    connect(&Timer1, &QTimer::timeout, this, [this] { SessionController().ReadTick(); });
}

TSessionDialog::~TSessionDialog() = default;

TSessionEnvironment TSessionDialog::DefaultEnvironment()
{
    TSessionEnvironment env;
    env.Devices = DefaultTrainingDeviceAccess();
    m_files = std::make_unique<TBFDSessionFiles>();
    m_settings = std::make_unique<TPatientSettings>(&Database);
    env.Files = m_files.get();
    env.Settings = m_settings.get();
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
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(8, 8, 8, 8);
    root->setSpacing(6);
    root->addWidget(BuildHeader(gaugeStretches));
    auto* body = new QHBoxLayout();
    body->setSpacing(8);
    BuildBody(body);
    pSetup = BuildSetupPanel();
    body->addWidget(pSetup);
    root->addLayout(body, 1);
    resize(1100, 720);
}

QWidget* TSessionDialog::BuildHeader(bool gaugeStretches)
{
    auto* header = new QFrame(this);
    header->setObjectName(QStringLiteral("header"));
    header->setFrameShape(QFrame::StyledPanel);
    header->setStyleSheet(QStringLiteral("QFrame#header { background: rgb(244, 247, 251); }"));
    auto* h = new QHBoxLayout(header);
    h->setContentsMargins(12, 8, 12, 8);
    h->setSpacing(14);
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
    sbStart = new QPushButton(header);
    sbStart->setMinimumSize(190, 46);
    QFont bf = sbStart->font();
    bf.setPointSizeF(bf.pointSizeF() * 1.25);
    bf.setBold(true);
    sbStart->setFont(bf);
    sbStart->setAutoDefault(false);
    connect(sbStart, &QPushButton::clicked, this, [this] {
        // A double click would start and at once stop a recording.
        if (m_lastStartClick.isValid() &&
            m_lastStartClick.elapsed() < QApplication::doubleClickInterval())
            return;
        m_lastStartClick.start();
        SessionController().StartClick();
    });
    h->addWidget(sbStart);
    bSetup = new QToolButton(header);
    bSetup->setMinimumHeight(46);
    bSetup->setToolButtonStyle(Qt::ToolButtonTextOnly);
    connect(bSetup, &QToolButton::clicked, this,
            [this] { pSetup->setVisible(!pSetup->isVisible()); });
    h->addWidget(bSetup);
    return header;
}

QFrame* TSessionDialog::BuildSetupPanel()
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

void TSessionDialog::ShowStartButton(const QString& text, bool countingDown, bool stops)
{
    if (sbStart->text() != text)
        sbStart->setText(text);
    const char* style = countingDown ? "QPushButton { background: rgb(240, 173, 40); color: white; "
                                       "border-radius: 6px; }"
                        : stops      ? "QPushButton { background: rgb(200, 45, 45); color: white; "
                                       "border-radius: 6px; }"
                                     : "QPushButton { background: rgb(40, 150, 70); color: white; "
                                       "border-radius: 6px; }";
    if (sbStart->styleSheet() != QLatin1String(style))
        sbStart->setStyleSheet(QLatin1String(style));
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

// ---- seance ----

bool TSessionDialog::RunModal()
{
    Refresh();
    setWindowState(windowState() | Qt::WindowMaximized);
    Timer1.start();
    exec();
    return SessionController().Finish();
}

void TSessionDialog::done(int r)
{
    if (!m_closing) {
        m_closing = true;
        FormClose();
    }
    QDialog::done(r);
}

void TSessionDialog::keyPressEvent(QKeyEvent* e)
{
    // Escape must not end a recording by accident.
    if (e->key() == Qt::Key_Escape)
        return;
    QDialog::keyPressEvent(e);
}

void TSessionDialog::CloseLater()
{
    QMetaObject::invokeMethod(
        this, [this] { close(); }, Qt::QueuedConnection);
}

} // namespace pulvex
