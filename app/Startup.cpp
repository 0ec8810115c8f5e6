#include "app/Startup.h"

#include "shell/Paths.h"
#include "shell/lang/LangTables.h"
#include "shell/ui/TextTree.h"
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
    // The session windows' common texts join here, after the tables, once they exist.
}

void CreateApplicationWindows()
{
    // The settings key of the program stays "Tavix"; the title shown follows the
    // main window's caption once it is created.
    QApplication::setApplicationName(QStringLiteral("Tavix"));
    QApplication::setApplicationDisplayName(QStringLiteral("Tavix"));
    fmMain = new TfmMain();
    // The other single windows follow here in their order, each created hidden,
    // as their windows come into the program.
}

void FinalizeModules()
{
    delete fmMain;
    fmMain = nullptr;
    FinalizeTextTree();
    FinalizeLanguage();
}

} // namespace pulvex
