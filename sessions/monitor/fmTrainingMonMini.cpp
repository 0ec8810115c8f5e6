#include "sessions/monitor/fmTrainingMonMini.h"

#include "plots/BarPlot.h"
#include "sessions/SessionDialog.h"
#include "shell/lang/LangTables.h"

#include <QFrame>
#include <QHBoxLayout>

namespace pulvex {

TfmTrainingMonMini* fmTrainingMonMini = nullptr;

TfmTrainingMonMini::TfmTrainingMonMini(QWidget* parent) : TMiniSessionDialog(parent)
{
    SetEnvironment(DefaultEnvironment());
}

TfmTrainingMonMini::~TfmTrainingMonMini() = default;

void TfmTrainingMonMini::SetEnvironment(TMiniSessionEnvironment env)
{
    m_ctl = std::make_unique<TTrainingMonMiniController>(std::move(env));
    m_ctl->SetView(this);
    ControllerChanged();
}

void TfmTrainingMonMini::BuildWidgets()
{
    BuildWindow();
    FormCreate();
}

void TfmTrainingMonMini::BuildBody(QHBoxLayout* body)
{
    Chart1 = MakeBarChart(this, TMiniSessionController::RhythmBars);
    Chart1->setXTickMinimumStep(25);
    body->addWidget(Chart1, 1);
}

void TfmTrainingMonMini::FormCreate()
{
    setWindowTitle(GetLangText("tf_mon_mini.caption", "Мониторинг RR-интервалов"));
    Chart1->setTitle(GetLangText("tf_mon_mini.chart_rr.tt", "Ритмограмма"));
    Chart1->setLeftTitle(GetLangText("tf_mon_mini.chart_rr.lt", "RR, мс"));
    Chart1->setBottomTitle(GetLangText("tf_mon_mini.chart_rr.bt", "Удары"));
    TranslateCommonTexts();
}

bool TfmTrainingMonMini::Execute(const QString& ID, const QString& /*TimeLimit*/)
{
    EnsureBuilt();
    pSetup->hide();
    m_closing = false;
    if (!m_ctl->Begin(ID)) {
        m_ctl->Finish();
        return false;
    }
    return RunModal();
}

void TfmTrainingMonMini::BarsCleared(int)
{
    for (int i = 0; i < Chart1->slotCount(); ++i)
        Chart1->setBarValue(i, 0);
}

void TfmTrainingMonMini::BarSet(int, int slot, float ms)
{
    Chart1->setBarValue(slot, ms);
}

void TfmTrainingMonMini::Refresh()
{
    const TTrainingMonMiniController& c = *m_ctl;
    m_refreshing = true;
    ShowStartButton(c.StartButtonText(), false, c.IsRecorded());
    ShowScale({Chart1});
    m_refreshing = false;
}

} // namespace pulvex
