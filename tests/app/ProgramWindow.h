#pragma once
// The program's windows as they start, over the small database, in a language.
#include "app/Startup.h"

#include "../mainwindow/SmallDatabase.h"
#include "sessions/TrainingCommon.h"
#include "shell/Paths.h"
#include "shell/lang/LangTables.h"
#include "mainwindow/FormContainer.h"
#include "mainwindow/fmMain.h"

#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace pulvex::fixtures {

// Lays out the language in `dir`, starts the program's modules and windows there
// and shows the main window once its list has settled. The caller ends with
// FinalizeModules.
inline void StartProgramWindows(const QTemporaryDir& dir, const char* language)
{
    ASSERT_TRUE(LayOutLanguage(dir.path(), language));
    InitializeModules();
    SetAppDir(dir.path());
    MakeSmallDatabase(DBDir);
    InitLanguage(dir.path());
    InitTrainingCommon();
    ASSERT_EQ(LanguageName, language);
    CreateApplicationWindows();
    fmMain->setWindowState(Qt::WindowNoState);
    fmMain->resize(1180, 740);
    fmMain->show();
    ASSERT_TRUE(QTest::qWaitFor([] { return !fmMain->fcTV->IsAnimating(); }, 3000));
}

} // namespace pulvex::fixtures
