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

TMiniSessionDialog::TMiniSessionDialog(QWidget* parent) : TSeanceWindow(parent) {}

TMiniSessionDialog::~TMiniSessionDialog() = default;

TMiniSessionEnvironment TMiniSessionDialog::DefaultEnvironment()
{
    TMiniSessionEnvironment env;
    MakeProgramRecords(env.Files, env.Settings);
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
    QHBoxLayout* body = LayOutColumn(BuildHeader());
    BuildBody(body);
    pSetup = BuildSetupPanel();
    body->addWidget(pSetup);
}

QWidget* TMiniSessionDialog::BuildHeader()
{
    QHBoxLayout* h = nullptr;
    QFrame* header = MakeHeader(h);
    AddHeaderLeading(header, h);
    h->addStretch();
    AddStartAndSetup(header, h);
    return header;
}

QFrame* TMiniSessionDialog::BuildSetupPanel()
{
    QVBoxLayout* v = nullptr;
    QFrame* panel = MakeSetupPanel(v, m_setupHeading);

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

} // namespace pulvex
