// The game seance window with the real stand-in game in script mode, the real
// mailboxes, RunProgram and the built driver's simulated pulse oximeter.
#include "common/GrabPicture.h"
#include "sessions/game/MailboxNamespace.h"

#include "platform/core/MessageBoxes.h"
#include "platform/core/SafeFormat.h"
#include "plots/BarPlot.h"
#include "plots/SignalPlot.h"
#include "sessions/FakeTrainingDevice.h"
#include "sessions/SessionRecords.h"
#include "sessions/game/fmTrainingGame.h"
#include "sessions/game/fmTrainingGameMini.h"
#include "shell/BFDFile.h"
#include "shell/Paths.h"
#include "shell/lang/LangTables.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

using namespace pulvex;

namespace {

// This process's children, zombies included.
int ChildCount()
{
    int n = 0;
    const QString self = QString::number(::getpid());
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/") + pid + QStringLiteral("/stat"));
        if (pid.toInt() <= 0 || !stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid ...": the name may hold blanks and parentheses.
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        n += fields.size() > 1 && fields[1] == self.toLatin1();
    }
    return n;
}

class GameWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(app.isValid());
        appDir = app.path() + u'/';
        InitLanguage(PULVEX_APP_DIR);
        InitTrainingCommon();
        ASSERT_TRUE(QFile::copy(PULVEX_APP_DIR "/qorvel_v3.so", appDir + "qorvel_v3.so"));
        sid = appDir + "Testblock2024-03-03-10-00-00/";
        ASSERT_TRUE(QDir().mkpath(sid));
        ASSERT_TRUE(QDir().mkpath(appDir + "GAMES/Velorun/DATA"));
        previous = std::filesystem::current_path();
        // The driver writes its log into the current folder.
        std::filesystem::current_path(app.path().toStdString());
        ::setenv("QORVEL3_SIMULATOR", "hr=90,speed=2", 1);
        // The game's settings and ours meet in a folder of the test's own.
        ::setenv("XDG_CONFIG_HOME", QFile::encodeName(appDir + "config").constData(), 1);
        ::setenv("RUNDALE_LOG", QFile::encodeName(appDir + "game.log").constData(), 1);
        oldKind = DeviceKind;
        DeviceKind = dtPPG;
        IsEmulationDevice = false;
        SetAppDir(app.path());
    }
    void TearDown() override
    {
        ::unsetenv("QORVEL3_SIMULATOR");
        ::unsetenv("RUNDALE_SCRIPT");
        ::unsetenv("RUNDALE_LOG");
        std::filesystem::current_path(previous);
        SetAppDir(PULVEX_APP_DIR);
        DeviceKind = oldKind;
        FinalizeLanguage();
    }
    void LayOutGame(const QString& script)
    {
        ASSERT_TRUE(
            QFile::copy(PULVEX_APP_DIR "/GAMES/Velorun/Rundale", appDir + "GAMES/Velorun/Rundale"));
        QFile f(appDir + "script.txt");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(script.toUtf8());
        f.close();
        ::setenv("RUNDALE_SCRIPT", QFile::encodeName(f.fileName()).constData(), 1);
    }
    QString GameLog() const
    {
        QFile f(appDir + "game.log");
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    // The game ends on "SYS.EXIT = 1" and writes its log's last line then.
    bool GameEnded() const
    {
        return QTest::qWaitFor([this] { return GameLog().contains("end "); }, 5000);
    }
    QList<int> RRms(const QString& file) const
    {
        QList<int> rr;
        TBFDMapping* m = OpenBFDMapping(sid + file);
        if (!m)
            return {-1};
        for (qsizetype i = 0; i < m->Count; ++i)
            rr.append(int(std::lround(double(m->Value(i)) * 1000)));
        CloseBFDMapping(m);
        return rr;
    }
    static qsizetype Records(const QString& path)
    {
        TBFDMapping* m = OpenBFDMapping(path);
        if (!m)
            return -1;
        const qsizetype n = m->Count;
        CloseBFDMapping(m);
        return n;
    }

    MailboxNamespace ns{"window"};
    QTemporaryDir app;
    QString appDir;
    QString sid;
    std::filesystem::path previous;
    TDeviceKind oldKind{};
};

} // namespace

TEST_F(GameWindowTest, ThreeTrialsWithTheStandInGame)
{
    ASSERT_NO_FATAL_FAILURE(LayOutGame("wait CONTROL.PLAYER\n"
                                       "trial 1\nwaitrr 3\nend\n"
                                       "trial 2\nwaitrr 6\nend\n"
                                       "trial 3\nwaitrr 9\nend\n"
                                       "sleep 10000\n"));
    // What the last game left behind goes; a link inside is removed, never its target.
    QFile stale(appDir + "GAMES/Velorun/DATA/old/stale.txt");
    ASSERT_TRUE(QDir().mkpath(appDir + "GAMES/Velorun/DATA/old"));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    QFile outside(appDir + "keep.txt");
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.close();
    ASSERT_TRUE(QFile::link(appDir + "keep.txt", appDir + "GAMES/Velorun/DATA/link.txt"));

    TfmTrainingGame w;
    const QString grabs = QStringLiteral(PULVEX_BINARY_DIR "/grabs");
    QDir().mkpath(grabs);
    QTimer::singleShot(300, &w, [&] {
        w.setWindowState(Qt::WindowNoState);
        w.resize(1280, 720);
        w.sbStart->click();
    });
    QTimer::singleShot(2500, &w, [&] {
        w.bSetup->click();
        EXPECT_TRUE(w.grab().save(grabs + "/game_running.png"));
        w.bSetup->click();
    });
    QTimer::singleShot(40000, &w, [&] {
        ADD_FAILURE() << "the seance did not end within 40 s";
        w.close();
    });
    EXPECT_TRUE(w.Execute(sid, QStringLiteral("Иван")));
    EXPECT_FALSE(w.Timer1.isActive());
    ASSERT_TRUE(GameEnded()) << GameLog().toStdString();
    const QString log = GameLog();
    EXPECT_TRUE(log.contains("device Pulvex")) << log.toStdString();
    EXPECT_TRUE(log.contains("recv CONTROL.PLAYER = Иван")) << log.toStdString();
    EXPECT_TRUE(log.contains("recv SYS.EXIT = 1"));
    EXPECT_TRUE(log.contains("end 0"));
    // The game quit after the window closed, and nothing of it stays behind.
    EXPECT_TRUE(QTest::qWaitFor([] { return ChildCount() == 0; }, 5000)) << ChildCount();

    EXPECT_EQ(QDir(sid).entryList({"*.bfd"}, QDir::Files, QDir::Name),
              (QStringList{"2_PPG.bfd", "2_RR.bfd", "3_PPG.bfd", "3_RR.bfd", "PPG.bfd", "RR.bfd"}));
    // Every beat stored in a trial went to the game, as whole milliseconds.
    QStringList received;
    for (const QString& line : log.split(u'\n'))
        if (line.startsWith("recv BFB.RR1 = "))
            received.append(line.mid(15));
    for (const char* file : {"RR.bfd", "2_RR.bfd", "3_RR.bfd"}) {
        SCOPED_TRACE(file);
        const QList<int> rr = RRms(file);
        EXPECT_GE(rr.size(), 2);
        for (int v : rr) {
            EXPECT_GT(v, 300);
            EXPECT_TRUE(received.contains(QString::number(v))) << v;
        }
    }
    EXPECT_GT(Records(sid + "PPG.bfd"), 100);
    EXPECT_FALSE(stale.exists());
    EXPECT_FALSE(QDir(appDir + "GAMES/Velorun/DATA/old").exists());
    EXPECT_FALSE(QFileInfo::exists(appDir + "GAMES/Velorun/DATA/link.txt"));
    EXPECT_TRUE(outside.exists());
    EXPECT_TRUE(QFile::exists(appDir + "GAMES/Velorun/DATA/results.txt"));
}

TEST_F(GameWindowTest, AGameKilledMidTrialClosesTheWindowWithWholeFiles)
{
    // It dies holding the lock of the window's mailbox: the kernel drops it.
    ASSERT_NO_FATAL_FAILURE(LayOutGame("wait CONTROL.PLAYER\ntrial 1\nwaitrr 2\nsleep 500\ndie\n"));
    TfmTrainingGame w;
    QTimer::singleShot(300, &w, [&] { w.sbStart->click(); });
    QTimer::singleShot(30000, &w, [&] {
        ADD_FAILURE() << "the window did not close within 30 s";
        w.close();
    });
    EXPECT_TRUE(w.Execute(sid, QStringLiteral("Ann")));
    EXPECT_TRUE(GameLog().contains("holding"));
    EXPECT_GT(Records(sid + "PPG.bfd"), 100);
    EXPECT_GE(Records(sid + "RR.bfd"), 2);
    EXPECT_FALSE(QFile::exists(sid + "2_PPG.bfd"));
}

TEST_F(GameWindowTest, AMissingGameShowsTheErrorAndTheWindowStays)
{
    RecordingMessageBoxes boxes;
    ScopedMessageBoxes scope(&boxes);
    TfmTrainingGame w;
    bool stayed = false;
    QTimer::singleShot(300, &w, [&] { w.sbStart->click(); });
    QTimer::singleShot(800, &w, [&] {
        stayed = w.isVisible() && w.Timer1.isActive();
        w.close();
    });
    EXPECT_FALSE(w.Execute(sid, QStringLiteral("Ann")));
    EXPECT_TRUE(stayed);
    ASSERT_EQ(boxes.requests.size(), 1);
    EXPECT_EQ(boxes.requests[0].text,
              SafeFormat(
                  GetLangText("tf.common.game_start_error", "Ошибка запуска исполняемого файла:%s"),
                  appDir + "GAMES/Velorun/Rundale"));
    EXPECT_TRUE(QDir(sid).entryList(QDir::Files).isEmpty());
}

namespace {
class StubGame : public IGameProcess {
public:
    bool Start(const QString&) override { return true; }
    bool IsAlive() override { return true; }
};
} // namespace

TEST_F(GameWindowTest, TheMiniFormDrawsItsBarsAndTellsTheGameTheRROnlyDevice)
{
    DeviceKind = dtMini;
    TfmTrainingGameMini w;
    TTrainingGameEnvironment env;
    env.Devices.Create = [](TDeviceKind) { return std::make_unique<FakeTrainingDevice>(); };
    StubGame game;
    env.Game = &game;
    QString device;
    env.WriteDeviceSetting = [&](const QString& d) { device = d; };
    int beat = 0;
    env.ReadMini = [&](TDeviceBase&, float& value, float& time) {
        // Beats read before the start are drawn and then cleared with the bars.
        if (beat >= 120 || !w.Controller().IsGameRunning())
            return false;
        value = float(800 + 150 * std::sin(beat * 0.4));
        time = float(beat++ * 800);
        return true;
    };
    w.SetEnvironment(std::move(env));
    QTimer::singleShot(300, &w, [&] {
        w.setWindowState(Qt::WindowNoState);
        w.resize(1280, 720);
        w.sbStart->click();
    });
    QTimer::singleShot(900, &w, [&] {
        w.bSetup->click();
        test::GrabPicture(w, "game_mini.png");
        w.close();
    });
    EXPECT_FALSE(w.Execute(sid, QStringLiteral("Ann"))); // no trial was played
    EXPECT_EQ(device, "Ravelin");
    EXPECT_GT(w.SeriesRR->barValue(119), 600);
    EXPECT_EQ(w.SeriesRR->barValue(120), 0);
    EXPECT_TRUE(QDir(sid).entryList(QDir::Files).isEmpty());
}
