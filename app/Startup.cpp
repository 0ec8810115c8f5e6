#include "app/Startup.h"
#include "app/SeanceWindowsWiring.h"

#include "shell/Paths.h"
#include "shell/lang/LangTables.h"
#include "shell/ui/TextTree.h"
#include "sessions/SessionWindows.h"
#include "sessions/TrainingCommon.h"
#include "sessions/fmSesDurationMon.h"
#include "sessions/monitor/fmTrainingMon.h"
#include "shell/ui/fmAlgorithmSetup.h"
#include "shell/ui/fmMain.h"

#include <QApplication>
#include <QCoreApplication>

namespace pulvex {

void InitializeModules()
{
    // The tables load before any module that translates texts while it
    // initialises; their folder is searched from the program file's own folder.
    InitLanguage(QCoreApplication::applicationDirPath());
    InitTextTree();
    InitPaths();
    InitTrainingCommon();
}

void CreateApplicationWindows()
{
    // The settings key of the program stays "Tavix"; the title shown follows the
    // main window's caption once it is created.
    QApplication::setApplicationName(QStringLiteral("Tavix"));
    QApplication::setApplicationDisplayName(QStringLiteral("Tavix"));
    InstallProgramSeanceWindows();
    InstallProgramResultsView();
    fmMain = new TfmMain();
    // The main window has read the options; the monitoring-length dialog shows
    // their default length.
    DefaultMonitoringDuration = fmMain->Options.DefaultMonitoringDuration;
    CreateSessionWindows();
    fmTrainingMon = new TfmTrainingMon();
    // Owned by the main window, like the other small dialogs.
    fmAlgorithmSetup = new TfmAlgorithmSetup(fmMain);
    HideUnreachableSeanceKinds();
}

void FinalizeModules()
{
    delete fmTrainingMon;
    fmTrainingMon = nullptr;
    DestroySessionWindows();
    delete fmMain;
    fmMain = nullptr;
    FinalizeTextTree();
    FinalizeLanguage();
}

} // namespace pulvex
