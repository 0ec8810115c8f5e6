#include "app/Startup.h"

#include "platform/core/MessageBoxes.h"
#include "shell/Database.h"
#include "shell/Paths.h"
#include "shell/ui/FormContainer.h"
#include "shell/ui/PatientTV.h"
#include "shell/ui/TextTree.h"
#include "shell/ui/fmMain.h"
#include "../shell/ui/SmallDatabase.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace pulvex;

TEST(Startup, WindowsExistHiddenAndTheListFillsOnFirstShow)
{
    RecordingMessageBoxes boxes;
    ScopedMessageBoxes scope(&boxes);
    InitializeModules();
    EXPECT_NE(DataTreeNotFoundNode(), nullptr);
    EXPECT_FALSE(AppDir.isEmpty());
    QTemporaryDir dir;
    SetAppDir(dir.path());
    fixtures::MakeSmallDatabase(DBDir);

    CreateApplicationWindows();
    ASSERT_NE(fmMain, nullptr);
    EXPECT_FALSE(fmMain->isVisible());
    EXPECT_EQ(QApplication::applicationName(), "Tavix");
    // The main window's caption replaces the start-up title.
    EXPECT_EQ(QApplication::applicationDisplayName(), fmMain->windowTitle());
    ASSERT_NE(Database, nullptr);
    EXPECT_TRUE(Database->Path.isEmpty()); // opened only when shown
    EXPECT_EQ(fmMain->PatientTV->TopLevelCount(), 0);

    fmMain->show();
    EXPECT_TRUE(fmMain->isVisible());
    EXPECT_EQ(Database->Path, DBDir);
    EXPECT_EQ(fmMain->PatientTV->TopLevelCount(), 3);
    EXPECT_TRUE(QTest::qWaitFor([] { return !fmMain->fcTV->IsAnimating(); }, 3000));

    FinalizeModules();
    EXPECT_EQ(fmMain, nullptr);
    EXPECT_EQ(Database, nullptr);
    EXPECT_EQ(DataTreeNotFoundNode(), nullptr);
}
