#include "app/Startup.h"
#include "platform/gui/GuardedApplication.h"
#include "platform/gui/QtMessageBoxes.h"
#include "mainwindow/fmMain.h"

#include <exception>

int main(int argc, char** argv)
{
    pulvex::GuardedApplication app(argc, argv);
    pulvex::QtMessageBoxes boxes;
    pulvex::SetMessageBoxes(&boxes);
    int rc = 1;
    if (!pulvex::InitializeModules() || !pulvex::LockDatabaseFolder()) {
        pulvex::FinalizeModules();
        pulvex::SetMessageBoxes(nullptr);
        return rc;
    }
    try {
        pulvex::CreateApplicationWindows();
        pulvex::fmMain->show();
        rc = app.exec();
    } catch (const std::exception& e) {
        // A window that cannot be created (an unreadable options file) ends the start.
        pulvex::ShowMessage(pulvex::MsgKind::Error, QString(), QString::fromUtf8(e.what()));
    }
    pulvex::FinalizeModules();
    pulvex::SetMessageBoxes(nullptr);
    return rc;
}
