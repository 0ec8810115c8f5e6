#include "app/Startup.h"
#include "platform/gui/GuardedApplication.h"
#include "platform/gui/QtMessageBoxes.h"
#include "shell/ui/fmMain.h"

int main(int argc, char** argv)
{
    pulvex::GuardedApplication app(argc, argv);
    pulvex::QtMessageBoxes boxes;
    pulvex::SetMessageBoxes(&boxes);
    pulvex::InitializeModules();
    pulvex::CreateApplicationWindows();
    pulvex::fmMain->show();
    const int rc = app.exec();
    pulvex::FinalizeModules();
    pulvex::SetMessageBoxes(nullptr);
    return rc;
}
