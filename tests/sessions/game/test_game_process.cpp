// A game asked to quit and let go, that takes its time or never quits: nothing
// waits for it on a thread of its own, and once it has ended it is reaped, by
// the event loop or at the latest by the next check or start.
#include "sessions/game/GameProcess.h"

#include "common/CoreApplication.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

using namespace pulvex;

namespace {

int Threads()
{
    return int(QDir(QStringLiteral("/proc/self/task"))
                   .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
                   .size());
}

// 'R', 'S', 'Z' (ended, not reaped)...; 0 once it is gone.
char State(pid_t pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray stat = f.readAll();
    const qsizetype after = stat.lastIndexOf(')');
    return after < 0 ? 0 : stat.at(after + 2);
}

// Waits until `done`, running the event loop when told to (at most 20 s).
bool Until(const std::function<bool()>& done, bool loop)
{
    for (int i = 0; i < 2000 && !done(); ++i) {
        if (loop)
            QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

// A game that never reads its quit message: it ends when its folder holds "end".
class IgnoringGame {
public:
    IgnoringGame()
    {
        const QString file = dir.filePath("game.sh");
        QFile f(file);
        f.open(QIODevice::WriteOnly);
        f.write("#!/bin/sh\necho $$ > pid.tmp && mv pid.tmp pid\n"
                "while [ ! -e end ]; do sleep 0.02; done\n");
        f.close();
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        program = file;
    }
    pid_t Pid() const
    {
        QFile f(dir.filePath("pid"));
        return f.open(QIODevice::ReadOnly) ? pid_t(f.readAll().trimmed().toInt()) : 0;
    }
    void End()
    {
        QFile f(dir.filePath("end"));
        f.open(QIODevice::WriteOnly);
    }
    QTemporaryDir dir;
    QString program;
};

} // namespace

TEST(GameProcess, AGameLetGoIsReapedOnceItEndsWithoutAThreadWaitingForIt)
{
    test::CoreApplication app;
    TRunProgramGame process;
    const int threads = Threads();
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        IgnoringGame game;
        ASSERT_TRUE(process.Start(game.program));
        ASSERT_TRUE(Until([&] { return game.Pid() > 0; }, false));
        const pid_t pid = game.Pid();
        EXPECT_TRUE(process.IsAlive());
        process.ReapWhenEnded();
        EXPECT_EQ(Threads(), threads) << "a thread waits for the game";
        EXPECT_NE(State(pid), 0);
        game.End();
        EXPECT_TRUE(Until([&] { return State(pid) == 0; }, true)) << "left a zombie";
    }
}

TEST(GameProcess, WithoutTheEventLoopTheNextCheckOrStartReaps)
{
    test::CoreApplication app;
    const std::pair<const char*, std::function<void(TRunProgramGame&, IgnoringGame&)>> nexts[] = {
        {"check", [](TRunProgramGame& p, IgnoringGame&) { p.IsAlive(); }},
        {"start",
         [](TRunProgramGame& p, IgnoringGame& g) {
             EXPECT_TRUE(p.Start(g.program));
             g.End();
         }},
        {"let-go", [](TRunProgramGame& p, IgnoringGame&) { p.ReapWhenEnded(); }},
    };
    for (const auto& [name, next] : nexts) {
        SCOPED_TRACE(name);
        TRunProgramGame process;
        IgnoringGame game;
        ASSERT_TRUE(process.Start(game.program));
        ASSERT_TRUE(Until([&] { return game.Pid() > 0; }, false));
        const pid_t pid = game.Pid();
        process.ReapWhenEnded();
        game.End();
        ASSERT_TRUE(Until([&] { return State(pid) == 'Z'; }, false));
        IgnoringGame another;
        next(process, another);
        EXPECT_EQ(State(pid), 0) << "still a zombie";
        Until([&] { return !process.IsAlive(); }, false);
    }
}
