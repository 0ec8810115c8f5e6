// A game seance through the main window's commands on the simulated pulse oximeter
// with the shipped stand-in game: the user picks the game seance and starts the game,
// the game plays three trials, and the seance is stored with its three trials.
#include "RoadFixture.h"

#include "sessions/fmTrainingType.h"
#include "sessions/game/MailboxNamespace.h"
#include "shell/SeanceData.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

using namespace pulvex;
using namespace pulvex::fixtures;

using GameRoad = ProgramRoad;

TEST_F(GameRoad, ThreeTrialsWithTheStandInGame)
{
    MailboxNamespace ns("road");
    const QString app = dir.path() + u'/';
    ASSERT_TRUE(QDir().mkpath(app + "GAMES/Velorun/DATA"));
    ASSERT_TRUE(QFile::copy(PULVEX_APP_DIR "/GAMES/Velorun/Rundale", app + "GAMES/Velorun/Rundale"));
    QFile script(app + "script.txt");
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // The script's three trial blocks are what the seance must store as three trials, and
    // CONTROL.PLAYER is the name the game log is checked for at the end.
    script.write("wait CONTROL.PLAYER\n"
                 "trial 1\nwaitrr 3\nend\ntrial 2\nwaitrr 6\nend\ntrial 3\nwaitrr 9\nend\n"
                 "sleep 10000\n");
    script.close();
    ::setenv("RUNDALE_SCRIPT", QFile::encodeName(script.fileName()).constData(), 1);
    ::setenv("RUNDALE_LOG", QFile::encodeName(app + "game.log").constData(), 1);
    ::setenv("XDG_CONFIG_HOME", QFile::encodeName(app + "config").constData(), 1);

    StartProgram();
    window->ActPatientAdd->trigger();
    // This nickname is the player name the game is expected to receive.
    window->ENickName->setText("Ann");
    fmTrainingType->EnsureBuilt();
    // Button 4 must be visible because the timer below clicks it to pick the game seance.
    EXPECT_FALSE(fmTrainingType->sButton4->isHidden());
    // ActSeanceAdd runs modal dialogs, so the user is played by a 50 ms timer that acts on
    // whichever dialog is the active modal one; started keeps the start button from being clicked
    // more than once.
    bool started = false;
    QTimer user;
    user.setInterval(50);
    QObject::connect(&user, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == fmTrainingType)
            fmTrainingType->sButton4->click();
        else if (modal == fmTrainingGame && !started) {
            started = true;
            fmTrainingGame->sbStart->click();
        }
    });
    QTimer guard;
    guard.setSingleShot(true);
    // After 40 s the failure is recorded and the game form closed, so its modal loop ends and the
    // test does not hang.
    QObject::connect(&guard, &QTimer::timeout, [&] {
        ADD_FAILURE() << "the game seance did not end within 40 s";
        if (fmTrainingGame->isVisible())
            fmTrainingGame->close();
    });
    user.start();
    guard.start(40000);
    // trigger returns only after the seance dialogs have closed, which is why both timers are
    // stopped right after it.
    window->ActSeanceAdd->trigger();
    user.stop();
    guard.stop();
    ::unsetenv("RUNDALE_SCRIPT");
    ::unsetenv("RUNDALE_LOG");

    // Any message box during the run counts as a failure.
    for (const MessageRequest& r : boxes.requests)
        ADD_FAILURE() << "unexpected message: " << r.text.toStdString();
    ASSERT_EQ(window->CourseTV->TopLevelCount(), 1);
    const TSeanceData* seance = window->CourseTV->GetSeanceData(window->CourseTV->FocusedNode());
    ASSERT_TRUE(seance);
    // Status "1" is the value the seance list treats as finished.
    EXPECT_EQ(seance->Status, "1");
    EXPECT_EQ(seance->DataType, 2);
    // The first trial's files carry no prefix, the second's and third's carry 2_ and 3_, each
    // looked for with the seance ID as the path prefix.
    for (const char* file : {"PPG.bfd", "RR.bfd", "2_PPG.bfd", "2_RR.bfd", "3_PPG.bfd", "3_RR.bfd"})
        EXPECT_TRUE(QFile::exists(seance->ID + file)) << file;
    QFile log(app + "game.log");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    // The log must show the nickname typed above arriving as the player name, and the device line.
    EXPECT_TRUE(text.contains("recv CONTROL.PLAYER = Ann")) << text.toStdString();
    EXPECT_TRUE(text.contains("device Pulvex"));
}
