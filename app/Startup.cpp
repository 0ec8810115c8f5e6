#include "app/Startup.h"

#include "shell/Paths.h"
#include "shell/lang/LangTables.h"
#include "shell/ui/fmMain.h"

#include <QApplication>

namespace pulvex {

void InitializeModules()
{
    InitPaths();
    // The language folder is found from AppDir; the tables load before any module
    // that translates texts while it initialises.
    InitLanguage();
}

void CreateApplicationWindows()
{
    QApplication::setApplicationName(QStringLiteral("Tavix"));
    QApplication::setApplicationDisplayName(QStringLiteral("Tavix"));
    fmMain = new TfmMain();
}

void FinalizeModules()
{
    delete fmMain;
    fmMain = nullptr;
    FinalizeLanguage();
}

} // namespace pulvex
