#include "app/Startup.h"

#include "shell/Paths.h"
#include "shell/ui/fmMain.h"

#include <QApplication>

namespace pulvex {

void InitializeModules()
{
    InitPaths();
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
}

} // namespace pulvex
