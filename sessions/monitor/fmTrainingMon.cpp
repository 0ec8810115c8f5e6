#include "sessions/monitor/fmTrainingMon.h"

#include "plots/SignalPlot.h"
#include "shell/lang/LangTables.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace pulvex {

TfmTrainingMon* fmTrainingMon = nullptr;

TfmTrainingMon::TfmTrainingMon(QWidget* parent) : TSessionDialog(parent)
{
    BuildWindow(true);
    FormCreate();
    TTrainingMonEnvironment env;
    static_cast<TSessionEnvironment&>(env) = DefaultEnvironment();
    SetEnvironment(std::move(env));
}

TfmTrainingMon::~TfmTrainingMon() = default;

void TfmTrainingMon::SetEnvironment(TTrainingMonEnvironment env)
{
    m_ctl = std::make_unique<TTrainingMonController>(std::move(env));
    m_ctl->SetView(this);
    AttachController();
    m_ctl->SetScaleAuto(cbScaleAuto->isChecked());
}

// ---- layout ----

void TfmTrainingMon::BuildBody(QHBoxLayout* body)
{
    Chart1 = MakeSignalChart(this);
    body->addWidget(Chart1, 1);
}

void TfmTrainingMon::AddScaleGroups(QFrame* panel, QVBoxLayout* v)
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
            m_ctl->SetScaleMin(float(x));
    });
    connect(edtScaleMax, &QDoubleSpinBox::valueChanged, this, [this](double x) {
        if (!m_refreshing)
            m_ctl->SetScaleMax(float(x));
    });
    connect(cbScaleAuto, &QCheckBox::toggled, this, [this](bool on) { m_ctl->SetScaleAuto(on); });
}

void TfmTrainingMon::FormCreate()
{
    const TTrainingCommonTexts& t = TrainingTexts();
    setWindowTitle(GetLangText("tf_mon.caption", "Мониторинг"));
    m_chartTitle = GetLangText("tf_mon.chart_ecg.tt", "ЭКГ");
    Chart1->setTitle(m_chartTitle);
    Chart1->setLeftTitle(GetLangText("tf_mon.chart_ecg.lt", "мкВ"));
    Chart1->setBottomTitle(GetLangText("tf_mon.chart_ecg.bt", "Время"));
    TranslateCommonTexts();
    sGroupBox1->setTitle(t.LblECGScale.trimmed());
    m_timeScaleLabel->setText(t.LblTimeScale);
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
    return RunModal();
}

void TfmTrainingMon::FormClose()
{
    Timer1.stop();
    m_ctl->Close();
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
    Chart1->appendMarker(BeatMarker(t, value));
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
    CloseLater();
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
    ShowTime(c.LengthText(), c.Length());
    ShowStartButton(c.StartButtonText(), false, c.IsRecorded());
    const QString title = c.Chart1Title();
    if (Chart1->title() != title)
        Chart1->setTitle(title);
    ShowSignalSettings();
    m_refreshing = false;
    Chart1->setValueRange(std::min(c.ScaleMin(), c.ScaleMax()),
                          std::max(c.ScaleMin(), c.ScaleMax()));
    ApplyWindow();
    if (!c.IsReading() && Timer1.isActive())
        Timer1.stop();
}

} // namespace pulvex
