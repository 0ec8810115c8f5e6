#include "app/SeanceWindowsWiring.h"

#include "sessions/fmSesDuration.h"
#include "sessions/fmSesDurationMon.h"
#include "sessions/fmTraining.h"
#include "sessions/fmTrainingType.h"
#include "shell/ui/SeanceWindows.h"

#include <QPushButton>

namespace pulvex {

namespace {
class TProgramSeanceWindows : public ISeanceWindows {
public:
    int ChooseSeanceKind() override { return fmTrainingType ? fmTrainingType->Execute() : 0; }
    bool AskMonitoringParameters(QString& time) override
    {
        return fmSesDurationMon && fmSesDurationMon->Execute(time);
    }
    bool AskTrainingParameters(QString& time, QString& baseTime, float& level) override
    {
        return fmSesDuration && fmSesDuration->Execute(time, baseTime, level);
    }
    // The monitoring window is not part of the program yet.
    bool ExecuteMonitoring(const QString&, const QString&) override { return false; }
    bool ExecuteTraining(const QString& id, const QString& time, const QString& baseTime,
                         float level) override
    {
        return fmTraining && fmTraining->Execute(id, time, baseTime, level);
    }
    // The game window is not part of the program.
    bool ExecuteGame(const QString&, const QString&) override { return false; }
};
} // namespace

void InstallProgramSeanceWindows()
{
    static TProgramSeanceWindows windows;
    InstallSeanceWindows(&windows);
}

void HideUnreachableSeanceKinds()
{
    if (!fmTrainingType)
        return;
    fmTrainingType->sButton1->hide(); // monitoring
    fmTrainingType->sButton4->hide(); // game
}

} // namespace pulvex
