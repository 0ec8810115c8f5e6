/*
 * Builds a throwaway program folder and runs the real main window over it, for tests that record
 * through the simulated device. SetUp copies the driver library, the picture and sound folders and
 * the language workbooks into a temporary folder. It also creates an empty DB folder and an
 * options file that selects the PPG device, makes that folder the app folder and the current
 * folder, and sets the simulator's environment variable. A test calls StartProgram itself.
 * CloseProgram undoes it in the reverse order and runs from TearDown before the current folder and
 * the window factories are restored.
 */
#pragma once
// The program's own windows over a fresh program folder and the simulated pulse
// oximeter, started and closed as the program does, for the recording roads.
#include "ManageFixture.h"

#include "app/SeanceWindowsWiring.h"
#include "review/SignalsView.h"
#include "sessions/SessionWindows.h"
#include "sessions/TrainingCommon.h"
#include "sessions/fmSesDurationMon.h"
#include "sessions/fmTraining.h"
#include "sessions/game/fmTrainingGame.h"
#include "sessions/game/fmTrainingGameMini.h"
#include "sessions/monitor/fmTrainingMon.h"

#include <cstdlib>
#include <filesystem>

namespace pulvex::fixtures {

// Copies only the top-level files of `from`; subfolders are skipped and each copy's result is
// ignored.
inline void CopyFolder(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    for (const QString& f : QDir(from).entryList(QDir::Files))
        QFile::copy(from + "/" + f, to + "/" + f);
}

class ProgramRoad : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        const QString app = dir.path();
        ASSERT_TRUE(QFile::copy(PULVEX_APP_DIR "/qorvel_v3.so", app + "/qorvel_v3.so"));
        CopyFolder(PULVEX_APP_DIR "/Pics", app + "/Pics");
        CopyFolder(PULVEX_APP_DIR "/Sounds", app + "/Sounds");
        // Fails when no workbook was copied or language.ini could not be written.
        ASSERT_TRUE(LayOutLanguage(app, "Russian"));
        ASSERT_TRUE(QDir(app).mkpath("DB")); // laid out with the program
        QFile options(app + "/options.ini");
        ASSERT_TRUE(options.open(QIODevice::WriteOnly));
        // PPG makes the program open the pulse oximeter, which the simulator variable set below
        // then drives.
        options.write("DeviceType=PPG\r\n");
        options.close();
        SetAppDir(app);
        // The driver writes its log into the current folder.
        previous = std::filesystem::current_path();
        // `previous` is kept so TearDown can return to the folder the test run started in.
        std::filesystem::current_path(app.toStdString());
        ::setenv("QORVEL3_SIMULATOR", "speed=8,hr=66,var=1,seed=7", 1);
    }
    void TearDown() override
    {
        // Runs while the current folder is still the temporary one, so the driver's last log lines
        // land there too.
        CloseProgram();
        ::unsetenv("QORVEL3_SIMULATOR");
        std::filesystem::current_path(previous);
        // Removes the installed factories so a later test does not get this program's windows.
        InstallSeanceWindows(nullptr);
        InstallResultsViewFactory({});
    }
    // The program's start-up, as far as the roads need it.
    void StartProgram()
    {
        InitLanguage(dir.path());
        InitTrainingCommon();
        InstallProgramSeanceWindows();
        InstallProgramResultsView();
        window = std::make_unique<TfmMain>();
        // `fmMain` is only a borrowed pointer; `window` owns the object, and CloseProgram clears
        // both.
        fmMain = window.get();
        // Read from the window's options before CreateSessionWindows runs.
        DefaultMonitoringDuration = window->Options.DefaultMonitoringDuration;
        CreateSessionWindows();
        fmTrainingMon = new TfmTrainingMon();
        fmTrainingGame = new TfmTrainingGame();
        fmTrainingGameMini = new TfmTrainingGameMini();
        fmTraining->SetCountdownInterval(50);
        window->setWindowState(Qt::WindowNoState);
        window->resize(1180, 740);
        window->show();
        // Shows the window and waits up to 3000 ms for the tree's animation to stop; the assertion
        // fails the test if it does not.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !window->fcTV->IsAnimating(); }, 3000));
    }
    void CloseProgram()
    {
        // Lets TearDown run after a test that never started the program.
        if (!window)
            return;
        window->close();
        // Deletes the three training windows in the reverse order of their creation, then the
        // session windows, then the main window.
        delete fmTrainingGameMini;
        fmTrainingGameMini = nullptr;
        delete fmTrainingGame;
        fmTrainingGame = nullptr;
        delete fmTrainingMon;
        fmTrainingMon = nullptr;
        DestroySessionWindows();
        window.reset();
        fmMain = nullptr;
        // Runs last, after every window that could read language texts is gone.
        FinalizeLanguage();
    }
    PVirtualNode Patient(const QString& caption) { return PatientNode(window->PatientTV, caption); }
    // A value of the seance record in folder `id`, as the database reads it from disk.
    static QString SeanceValue(const QString& id, const QString& key)
    {
        // A separate database opened on DBDir, so the value comes from what was written to disk
        // and not from the program's open copy.
        TDB db;
        db.Open(DBDir);
        db.Seance->SetParentID(db.GetParentIDFromID(id));
        // Returns the marker text when no seance with that ID is found under its parent.
        return db.Seance->Find(id) ? db.Seance->GetValue(key) : QStringLiteral("<not listed>");
    }

    // Members are destroyed in reverse order: `window` goes first and `dir` last, so the folder
    // outlives the program.
    QTemporaryDir dir;
    std::filesystem::path previous;
    RecordingMessageBoxes boxes;
    // Declared after `boxes`, so the scope is built after it and ended before it.
    ScopedMessageBoxes scope{&boxes};
    std::unique_ptr<TfmMain> window;
};

} // namespace pulvex::fixtures
