#include "sessions/game/fmTrainingGame.h"

#include "acquisition/devices/DeviceMini.h"
#include "plots/SignalPlot.h"
#include "shell/lang/LangTables.h"

#include <QApplication>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace pulvex {

TfmTrainingGame* fmTrainingGame = nullptr;

namespace {

QString& GameDeviceName()
{
    static QString name = QStringLiteral("Pulvex");
    return name;
}

} // namespace

void TGameLink::Open()
{
    // A mailbox that did not open behaves as closed: the seance still records.
    DataReader.Open(DataFromGameName);
    DataWriter.Open(DataToGameName);
}

void FillGameEnvironment(TTrainingGameEnvironment& env, TGameLink& link)
{
    if (!env.Reader)
        env.Reader = &link.DataReader;
    if (!env.Writer)
        env.Writer = &link.DataWriter;
    if (!env.Game)
        env.Game = &link.Process;
    if (env.DeviceName.isEmpty())
        env.DeviceName = GameDeviceName();
    if (!env.ReadMini)
        env.ReadMini = [](TDeviceBase& device, float& value, float& time) {
            auto* mini = dynamic_cast<TDeviceMini*>(&device);
            return mini && mini->Read(value, time);
        };
}

void TfmTrainingGame::SetDeviceName(const QString& name)
{
    GameDeviceName() = name;
}

TfmTrainingGame::TfmTrainingGame(QWidget* parent) : TSessionDialog(parent)
{
    // The mailboxes open with the program, whether or not the window is ever built.
    m_link.Open();
    TTrainingGameEnvironment env;
    static_cast<TSessionEnvironment&>(env) = DefaultEnvironment();
    SetEnvironment(std::move(env));
}

TfmTrainingGame::~TfmTrainingGame() = default;

void TfmTrainingGame::SetEnvironment(TTrainingGameEnvironment env)
{
    FillGameEnvironment(env, m_link);
    m_ctl = std::make_unique<TTrainingGameController>(std::move(env));
    m_ctl->SetView(this);
    ControllerChanged();
}

// ---- layout ----

void TfmTrainingGame::BuildWidgets()
{
    BuildWindow(true);
    FormCreate();
}

void TfmTrainingGame::AddHeaderLeading(QWidget* /*header*/, QHBoxLayout* row)
{
    // No time and no gauge in a game seance: the buttons keep their size at the right.
    row->addStretch(1);
}

void TfmTrainingGame::BuildBody(QHBoxLayout* body)
{
    Chart1 = MakeSignalChart(this);
    body->addWidget(Chart1, 1);
}

void TfmTrainingGame::AddScaleGroups(QFrame* panel, QVBoxLayout* v)
{
    AddSignalScaleGroup(panel, v);
    sEdit1 = new QLineEdit(panel);
    sEdit2 = new QLineEdit(panel);
    sEdit1->hide();
    sEdit2->hide();
    connect(sEdit1, &QLineEdit::textChanged, this, [this] { sEdit1Change(); });
    connect(sEdit2, &QLineEdit::textChanged, this, [this] { sEdit1Change(); });
}

void TfmTrainingGame::sEdit1Change()
{
    m_ctl->SetMainsCutoffs(sEdit1->text(), sEdit2->text());
}

void TfmTrainingGame::FormCreate()
{
    setWindowTitle(GetLangText("tf_game.caption", "Игровой сеанс биоуправления"));
    m_chartTitle = GetLangText("tf_game.chart_ecg.tt", "ЭКГ");
    Chart1->setTitle(m_chartTitle);
    Chart1->setLeftTitle(GetLangText("tf_game.chart_ecg.lt", "мкВ"));
    Chart1->setBottomTitle(GetLangText("tf_game.chart_ecg.bt", "Время"));
    TranslateCommonTexts();
    TranslateSignalScaleGroup(false);
    // The game seance has no length: the time and its gauge stay out of the header.
    lTime1->hide();
    gTime->hide();
    lTime2->hide();
}

// ---- seance ----

bool TfmTrainingGame::Execute(const QString& ID, const QString& ANickName)
{
    EnsureBuilt();
    m_closing = false;
    pSetup->hide();
    const bool ppg = DeviceKind == dtPPG;
    sGroupBox2->setVisible(DeviceKind == dtECG);
    TranslateSignalScaleGroup(ppg);
    m_ctl->SetChart1TitleText(ppg ? GetLangText("tf_game.chart_ecg.tt.ppg", m_chartTitle)
                                  : GetLangText("tf_game.chart_ecg.tt", m_chartTitle));
    if (!m_ctl->Begin(ID, ANickName))
        return false;
    return RunModal();
}

// ---- what the controller tells ----

void TfmTrainingGame::ChartsReset()
{
    ClearSignalChart();
}

void TfmTrainingGame::SignalPoint(float t, float value)
{
    Chart1->appendPoint(t, value);
}

void TfmTrainingGame::BeatPoint(float t, float value)
{
    Chart1->appendMarker(BeatMarker(t, value));
}

void TfmTrainingGame::SignalSwept()
{
    ClearSignalChart();
}

void TfmTrainingGame::StateChanged()
{
    Refresh();
}

void TfmTrainingGame::CloseRequested()
{
    CloseLater();
}

void TfmTrainingGame::BringToFront()
{
    activateWindow();
    raise();
}

void TfmTrainingGame::Refresh()
{
    const TTrainingGameController& c = *m_ctl;
    m_refreshing = true;
    ShowStartButton(c.StartButtonText(), false, c.IsGameRunning());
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
