#pragma once
// The program's windows as they start, over the small database, in a language.
#include "app/Startup.h"

#include "../mainwindow/SmallDatabase.h"
#include "mainwindow/FormContainer.h"
#include "mainwindow/fmMain.h"
#include "sessions/TrainingCommon.h"
#include "sync/fmPHPServerSync.h"
#include "shell/Paths.h"
#include "shell/lang/LangTables.h"

#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace pulvex::fixtures {

// Shows the results tab as choosing a seance does; the results view is built then.
inline void ShowResultsTab()
{
    QTabWidget* pages = fmMain->PageControl1;
    pages->setTabVisible(pages->indexOf(fmMain->tsResultsRR), true);
    pages->setCurrentWidget(fmMain->tsResultsRR);
}

// Starts the program's modules and windows in `dir`, over the small database, and shows
// the main window. The caller ends with FinalizeModules.
inline void StartOverSmallDatabase(const QTemporaryDir& dir)
{
    InitializeModules();
    SetAppDir(dir.path());
    MakeSmallDatabase(DBDir);
    CreateApplicationWindows();
    fmMain->show();
}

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
    // The results view and the hidden pages are built when they first show: built
    // here, the checks of the windows' texts see them too.
    ShowResultsTab();
    QTabWidget* pages = fmMain->PageControl1;
    pages->setCurrentWidget(fmMain->TabSheet1);
    pages->setTabVisible(pages->indexOf(fmMain->tsResultsRR), false);
    fmMain->EnsureNotesBuilt();
    fmMain->EnsureCourseBuilt();
    fmMain->fmPHPServerSync->EnsureBuilt();
}

} // namespace pulvex::fixtures
