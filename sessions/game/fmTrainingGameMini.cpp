#include "sessions/game/fmTrainingGameMini.h"

#include "acquisition/devices/DeviceMini.h"

#include "plots/BarPlot.h"
#include "shell/lang/LangTables.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include <algorithm>

namespace pulvex {

TfmTrainingGameMini* fmTrainingGameMini = nullptr;

TfmTrainingGameMini::TfmTrainingGameMini(QWidget* parent) : TSessionDialog(parent)
{
    m_link.Open();
    TTrainingGameEnvironment env;
    static_cast<TSessionEnvironment&>(env) = DefaultEnvironment();
    // The form reads the RR-only device whatever the program's device kind says.
    env.Devices.Create = [](TDeviceKind) -> std::unique_ptr<TDeviceBase> {
        return std::make_unique<TDeviceMini>();
    };
    SetEnvironment(std::move(env));
}

TfmTrainingGameMini::~TfmTrainingGameMini() = default;

void TfmTrainingGameMini::SetEnvironment(TTrainingGameEnvironment env)
{
    FillGameEnvironment(env, m_link);
    m_ctl = std::make_unique<TTrainingGameController>(std::move(env));
    m_ctl->SetView(this);
    ControllerChanged();
}

void TfmTrainingGameMini::BuildWidgets()
{
    BuildWindow(true);
    FormCreate();
}

void TfmTrainingGameMini::AddHeaderLeading(QWidget* /*header*/, QHBoxLayout* row)
{
    // No time and no gauge in a game seance: the buttons keep their size at the right.
    row->addStretch(1);
}

void TfmTrainingGameMini::BuildBody(QHBoxLayout* body)
{
    SeriesRR = new BarPlot(this);
    SeriesRR->setSlotCount(TTrainingGameController::BarCount);
    SeriesRR->setBarColor(SignalColor());
    body->addWidget(SeriesRR, 1);
}

void TfmTrainingGameMini::AddScaleGroups(QFrame* panel, QVBoxLayout* v)
{
    sGroupBox1 = new QGroupBox(panel);
    auto* sf = new QFormLayout(sGroupBox1);
    edtScaleMin = MakeSpin(sGroupBox1, 0, 5000, 0, 50);
    edtScaleMax = MakeSpin(sGroupBox1, 0, 5000, 0, 50);
    // No time scale here; the shared panel still wires one.
    edtScaleInterval = MakeSpin(sGroupBox1, 0.5, 120, 1, 0.5);
    edtScaleInterval->hide();
    m_scaleMinLabel = new QLabel(sGroupBox1);
    m_scaleMaxLabel = new QLabel(sGroupBox1);
    sf->addRow(m_scaleMinLabel, edtScaleMin);
    sf->addRow(m_scaleMaxLabel, edtScaleMax);
    v->addWidget(sGroupBox1);
    connect(edtScaleMin, &QDoubleSpinBox::valueChanged, this, [this](double x) {
        if (!m_refreshing)
            m_ctl->SetRRScaleMin(float(x));
    });
    connect(edtScaleMax, &QDoubleSpinBox::valueChanged, this, [this](double x) {
        if (!m_refreshing)
            m_ctl->SetRRScaleMax(float(x));
    });
}

void TfmTrainingGameMini::FormCreate()
{
    const TTrainingCommonTexts& t = TrainingTexts();
    setWindowTitle(GetLangText("tf_game_mini.caption", "Игровой сеанс биоуправления"));
    m_chartTitle = GetLangText("tf_game_mini.chart_rr.tt", "RR-интервалы");
    SeriesRR->setTitle(GetLangText("tf_game_mini.chart_rr.tt", m_chartTitle));
    SeriesRR->setLeftTitle(GetLangText("tf_game_mini.chart_rr.lt", "мс"));
    SeriesRR->setBottomTitle(GetLangText("tf_game_mini.chart_rr.bt", "Номер"));
    TranslateCommonTexts();
    sGroupBox1->setTitle(t.LblRRScale.trimmed());
    m_scaleMinLabel->setText(t.LblRRScaleMin);
    m_scaleMaxLabel->setText(t.LblRRScaleMax);
    sGroupBox2->hide();
    lTime1->hide();
    gTime->hide();
    lTime2->hide();
}

bool TfmTrainingGameMini::Execute(const QString& ID, const QString& ANickName)
{
    EnsureBuilt();
    m_closing = false;
    pSetup->hide();
    SeriesRR->setTitle(GetLangText("tf_game_mini.chart_rr.tt", m_chartTitle));
    if (!m_ctl->Begin(ID, ANickName))
        return false;
    return RunModal();
}

void TfmTrainingGameMini::RRBar(int i, float ms)
{
    SeriesRR->setBarValue(i, ms);
}

void TfmTrainingGameMini::BarsCleared()
{
    // 300 zero bars, as many as the axis holds.
    SeriesRR->setSlotCount(TTrainingGameController::BarCount);
    for (int i = 0; i < TTrainingGameController::BarCount; ++i)
        SeriesRR->setBarValue(i, 0);
}

void TfmTrainingGameMini::StateChanged()
{
    Refresh();
}

void TfmTrainingGameMini::CloseRequested()
{
    CloseLater();
}

void TfmTrainingGameMini::BringToFront()
{
    activateWindow();
    raise();
}

void TfmTrainingGameMini::Refresh()
{
    const TTrainingGameController& c = *m_ctl;
    m_refreshing = true;
    ShowStartButton(c.StartButtonText(), false, c.IsGameRunning());
    edtScaleMin->setValue(c.RRScaleMin());
    edtScaleMax->setValue(c.RRScaleMax());
    m_refreshing = false;
    SeriesRR->setValueRange(std::min(c.RRScaleMin(), c.RRScaleMax()),
                            std::max(c.RRScaleMin(), c.RRScaleMax()));
}

} // namespace pulvex
