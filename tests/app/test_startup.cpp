#include "app/Startup.h"
#include "shell/ui/fmMain.h"

#include <QApplication>
#include <gtest/gtest.h>

using namespace pulvex;

TEST(Startup, CreatesTheMainWindowHiddenWithTheProgramTitle)
{
    InitializeModules();
    CreateApplicationWindows();
    ASSERT_NE(fmMain, nullptr);
    EXPECT_FALSE(fmMain->isVisible());
    EXPECT_EQ(QApplication::applicationDisplayName(), "Tavix");
    fmMain->show();
    QApplication::processEvents();
    EXPECT_TRUE(fmMain->isVisible());
    EXPECT_TRUE(fmMain->windowTitle().contains("Tavix"));
    FinalizeModules();
}
