#include "sessions/MiniSessionDialog.h"

#include "plots/BarPlot.h"
#include "sessions/PlayBeep.h"
#include "sessions/SessionDialog.h"
#include "sessions/SessionRecords.h"
#include "shell/Database.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace pulvex {

namespace {

const QColor kBarColor(200, 60, 40);
const QColor kThresholdColor(0, 0, 255);

} // namespace

TMiniSessionDialog::TMiniSessionDialog(QWidget* parent) : QDialog(parent)
{
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
    Timer1.setInterval(100);
    connect(&Timer1, &QTimer::timeout, this, [this] { SessionController().ReadTick(); });
}

TMiniSessionDialog::~TMiniSessionDialog() = default;

TMiniSessionEnvironment TMiniSessionDialog::DefaultEnvironment()
{
    TMiniSessionEnvironment env;
    m_files = std::make_unique<TBFDSessionFiles>();
    m_settings = std::make_unique<TPatientSettings>(&Database);
    env.Files = m_files.get();
    env.Settings = m_settings.get();
    env.Now = [] { return QDateTime::currentDateTime(); };
    env.Beep = [] { PlayBeep(); };
    return env;
}

void TMiniSessionDialog::AttachController()
{
    SessionController().SetPlayBeep(cbPlayBeep->isChecked());
}

// ---- layout ----

void TMiniSessionDialog::BuildWindow()
{
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(8, 8, 8, 8);
    root->setSpacing(6);
    root->addWidget(BuildHeader());
    auto* body = new QHBoxLayout();
    body->setSpacing(8);
    BuildBody(body);
    pSetup = BuildSetupPanel();
    body->addWidget(pSetup);
    root->addLayout(body, 1);
    resize(1100, 720);
}

QWidget* TMiniSessionDialog::BuildHeader()
{
    auto* header = new QFrame(this);
    header->setObjectName(QStringLiteral("header"));
    header->setFrameShape(QFrame::StyledPanel);
    header->setStyleSheet(QStringLiteral("QFrame#header { background: rgb(244, 247, 251); }"));
    auto* h = new QHBoxLayout(header);
    h->setContentsMargins(12, 8, 12, 8);
    h->setSpacing(14);
    AddHeaderLeading(header, h);
    h->addStretch();
    sbStart = TSessionDialog::MakeStartButton(header);
    connect(sbStart, &QPushButton::clicked, this, [this] { SessionController().StartClick(); });
    h->addWidget(sbStart);
    bSetup = new QToolButton(header);
    bSetup->setMinimumHeight(46);
    bSetup->setToolButtonStyle(Qt::ToolButtonTextOnly);
    connect(bSetup, &QToolButton::clicked, this,
            [this] { pSetup->setVisible(!pSetup->isVisible()); });
    h->addWidget(bSetup);
    return header;
}

QFrame* TMiniSessionDialog::BuildSetupPanel()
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

    m_rrGroup = new QGroupBox(panel);
    auto* rf = new QFormLayout(m_rrGroup);
    edtRRMin = TSessionDialog::MakeSpin(m_rrGroup, 0, 5000, 0, 50);
    edtRRMax = TSessionDialog::MakeSpin(m_rrGroup, 0, 5000, 0, 50);
    m_rrMinLabel = new QLabel(m_rrGroup);
    m_rrMaxLabel = new QLabel(m_rrGroup);
    rf->addRow(m_rrMinLabel, edtRRMin);
    rf->addRow(m_rrMaxLabel, edtRRMax);
    v->addWidget(m_rrGroup);

    cbPlayBeep = new QCheckBox(panel);
    v->addWidget(cbPlayBeep);
    v->addStretch();
    sSpeedButton1 = new QPushButton(panel);
    sSpeedButton1->setAutoDefault(false);
    v->addWidget(sSpeedButton1);

    connect(edtRRMin, &QDoubleSpinBox::valueChanged, this, [this](double x) {
        if (!m_refreshing)
            SessionController().SetRRMin(float(x));
    });
    connect(edtRRMax, &QDoubleSpinBox::valueChanged, this, [this](double x) {
        if (!m_refreshing)
            SessionController().SetRRMax(float(x));
    });
    connect(cbPlayBeep, &QCheckBox::toggled, this,
            [this](bool on) { SessionController().SetPlayBeep(on); });
    connect(sSpeedButton1, &QPushButton::clicked, this,
            [this] { SessionController().SaveSettings(); });
    return panel;
}

void TMiniSessionDialog::TranslateCommonTexts()
{
    const TTrainingCommonTexts& t = TrainingTexts();
    m_setupHeading->setText(t.LblSetup);
    m_rrGroup->setTitle(t.LblRRScale.trimmed());
    m_rrMinLabel->setText(t.LblRRScaleMin);
    m_rrMaxLabel->setText(t.LblRRScaleMax);
    cbPlayBeep->setText(t.LblBeep);
    sSpeedButton1->setText(t.BtnSave);
    bSetup->setText(t.BtnSetup);
    bSetup->setToolTip(t.BtnSetupHint);
}

BarPlot* TMiniSessionDialog::MakeBarChart(QWidget* parent, int bars)
{
    auto* chart = new BarPlot(parent);
    chart->setSlotCount(bars);
    chart->setBarColor(kBarColor);
    // A rhythmogram reads as one outline; the few recent beats stand apart.
    chart->setBarWidthFraction(bars > 50 ? 1.0 : 0.7);
    chart->setBarBase(0);
    return chart;
}

int TMiniSessionDialog::AddThresholdLine(BarPlot* chart)
{
    PlotHLine line;
    line.color = kThresholdColor;
    line.width = 2;
    line.draggable = false;
    line.visible = false;
    return chart->addHorizontalLine(line);
}

void TMiniSessionDialog::ShowScale(std::initializer_list<BarPlot*> charts)
{
    const TMiniSessionController& c = SessionController();
    edtRRMin->setValue(c.RRMin());
    edtRRMax->setValue(c.RRMax());
    for (BarPlot* chart : charts)
        chart->setValueRange(c.AxisMin(), c.AxisMax());
}

// ---- seance ----

bool TMiniSessionDialog::RunModal()
{
    Refresh();
    setWindowState(windowState() | Qt::WindowMaximized);
    Timer1.start();
    exec();
    return SessionController().Finish();
}

void TMiniSessionDialog::done(int r)
{
    if (!m_closing) {
        m_closing = true;
        FormClose();
    }
    QDialog::done(r);
}

void TMiniSessionDialog::keyPressEvent(QKeyEvent* e)
{
    // Escape must not end a recording by accident.
    if (e->key() == Qt::Key_Escape)
        return;
    QDialog::keyPressEvent(e);
}

void TMiniSessionDialog::CloseLater()
{
    QMetaObject::invokeMethod(
        this, [this] { close(); }, Qt::QueuedConnection);
}

} // namespace pulvex
