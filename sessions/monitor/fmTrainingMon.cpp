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
    TTrainingMonEnvironment env;
    static_cast<TSessionEnvironment&>(env) = DefaultEnvironment();
    SetEnvironment(std::move(env));
}

TfmTrainingMon::~TfmTrainingMon() = default;

void TfmTrainingMon::SetEnvironment(TTrainingMonEnvironment env)
{
    m_ctl = std::make_unique<TTrainingMonController>(std::move(env));
    m_ctl->SetView(this);
    ControllerChanged();
}

// ---- layout ----

void TfmTrainingMon::BuildWidgets()
{
    BuildWindow(true);
    FormCreate();
}

void TfmTrainingMon::BuildBody(QHBoxLayout* body)
{
    Chart1 = MakeSignalChart(this);
    body->addWidget(Chart1, 1);
}

void TfmTrainingMon::AddScaleGroups(QFrame* panel, QVBoxLayout* v)
{
    AddSignalScaleGroup(panel, v);
}

void TfmTrainingMon::FormCreate()
{
    setWindowTitle(GetLangText("tf_mon.caption", "Мониторинг"));
    m_chartTitle = GetLangText("tf_mon.chart_ecg.tt", "ЭКГ");
    Chart1->setTitle(m_chartTitle);
    Chart1->setLeftTitle(GetLangText("tf_mon.chart_ecg.lt", "мкВ"));
    Chart1->setBottomTitle(GetLangText("tf_mon.chart_ecg.bt", "Время"));
    TranslateCommonTexts();
    TranslateSignalScaleGroup(false);
}

// ---- seance ----

bool TfmTrainingMon::Execute(const QString& ID, const QString& TimeLimit)
{
    EnsureBuilt();
    m_closing = false;
    if (!m_ctl->Begin(ID, TimeLimit))
        return false;
    pSetup->hide();
    const bool ppg = m_ctl->Kind() == dtPPG;
    sGroupBox2->setVisible(m_ctl->Kind() == dtECG);
    TranslateSignalScaleGroup(ppg);
    m_ctl->SetChart1TitleText(ppg ? GetLangText("tf_mon.chart_ecg.tt.ppg", m_chartTitle)
                                  : GetLangText("tf_mon.chart_ecg.tt", m_chartTitle));
    return RunModal();
}

// ---- what the controller tells ----

void TfmTrainingMon::ChartsReset()
{
    ClearSignalChart();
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
    ClearSignalChart();
}

void TfmTrainingMon::StateChanged()
{
    Refresh();
}

void TfmTrainingMon::CloseRequested()
{
    CloseLater();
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
    ShowSignalWindow();
}

} // namespace pulvex
