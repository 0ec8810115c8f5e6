#include "app/Startup.h"

#include "platform/core/MessageBoxes.h"
#include "review/ECGParameters.h"
#include "review/IVGSetupUnit.h"
#include "review/SessionInvalidRR.h"
#include "sessions/fmSesDuration.h"
#include "sessions/fmSesDurationMon.h"
#include "sessions/fmSesMessage.h"
#include "sessions/fmTraining.h"
#include "sessions/fmTrainingType.h"
#include "sessions/monitor/fmTrainingMon.h"
#include "shell/Database.h"
#include "shell/Paths.h"
#include "shell/ui/FormContainer.h"
#include "shell/ui/PatientTV.h"
#include "shell/ui/TextTree.h"
#include "shell/ui/fmAboutPatient.h"
#include "shell/ui/fmChangePwd.h"
#include "shell/ui/fmFind.h"
#include "shell/ui/fmMain.h"
#include "shell/ui/fmTextInput.h"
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
    // Every window of the start-up table that is part of the program, in its order.
    const std::pair<const char*, QWidget*> windows[] = {
        {"fmMain", fmMain},
        {"fmAboutPatient", fmAboutPatient},
        {"fmChangePwd", fmAboutPatient ? fmAboutPatient->fmChangePwd : nullptr},
        {"fmFind", fmFind},
        {"fmTextInput", fmTextInput},
        {"fmSesDuration", fmSesDuration},
        {"fmSesMessage", fmSesMessage},
        {"fmTrainingType", fmTrainingType},
        {"fmTraining", fmTraining},
        {"fmTrainingMon", fmTrainingMon},
        {"fmSesDurationMon", fmSesDurationMon},
        {"fmSessionInvalidRR", fmSessionInvalidRR},
        {"fmECGParameters", fmECGParameters},
        {"fmIVGSetup", fmIVGSetup},
    };
    for (const auto& [name, window] : windows) {
        ASSERT_NE(window, nullptr) << name;
        EXPECT_FALSE(window->isVisible()) << name;
    }

    fmMain->show();
    EXPECT_TRUE(fmMain->isVisible());
    EXPECT_EQ(Database->Path, DBDir);
    EXPECT_EQ(fmMain->PatientTV->TopLevelCount(), 3);
    EXPECT_TRUE(QTest::qWaitFor([] { return !fmMain->fcTV->IsAnimating(); }, 3000));

    FinalizeModules();
    EXPECT_EQ(fmMain, nullptr);
    EXPECT_EQ(fmSessionInvalidRR, nullptr);
    EXPECT_EQ(fmIVGSetup, nullptr);
    EXPECT_EQ(Database, nullptr);
    EXPECT_EQ(DataTreeNotFoundNode(), nullptr);
}
