#include "sessions/game/GameProcess.h"

#include "shell/Paths.h"

#include <QAbstractEventDispatcher>
#include <QFile>
#include <QSocketNotifier>

#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pulvex {

bool TRunProgramGame::Start(const QString& fileName)
{
    ReapLetGo();
    ProcessInfo info;
    if (!RunProgram(fileName, QString(), info))
        return false;
    FPid = info.pid;
    return true;
}

bool TRunProgramGame::IsAlive()
{
    ReapLetGo();
    if (FPid <= 0)
        return false;
    int status = 0;
    const pid_t r = ::waitpid(FPid, &status, WNOHANG);
    if (r == 0)
        return true;
    FPid = -1;
    return false;
}

// A game still running then is the system's to reap once the program has ended.
TRunProgramGame::~TRunProgramGame()
{
    ReapLetGo();
}

TRunProgramGame::TLetGo::~TLetGo()
{
    Notifier.reset();
    if (Fd >= 0)
        ::close(Fd);
}

void TRunProgramGame::ReapWhenEnded()
{
    ReapLetGo();
    if (FPid <= 0)
        return;
    const pid_t pid = std::exchange(FPid, -1);
    if (::waitpid(pid, nullptr, WNOHANG) != 0)
        return;
    // The game reads its quit message after the window closed, or never.
    auto g = std::make_unique<TLetGo>();
    g->Pid = pid;
    g->Fd = int(::syscall(SYS_pidfd_open, pid, 0));
    if (g->Fd >= 0 && QAbstractEventDispatcher::instance()) {
        g->Notifier = std::make_unique<QSocketNotifier>(g->Fd, QSocketNotifier::Read);
        TLetGo* game = g.get();
        QObject::connect(game->Notifier.get(), &QSocketNotifier::activated, game->Notifier.get(),
                         [game] {
                             // Asked once: after the reap the pid may be another process's.
                             game->Notifier->setEnabled(false);
                             game->Ended = ::waitpid(game->Pid, nullptr, WNOHANG) != 0;
                         });
    }
    FLetGo.push_back(std::move(g));
}

void TRunProgramGame::ReapLetGo()
{
    std::erase_if(FLetGo, [](const std::unique_ptr<TLetGo>& g) {
        // An ended game's pid may already be another process's: it is never asked again.
        return g->Ended || ::waitpid(g->Pid, nullptr, WNOHANG) != 0;
    });
}

namespace {

void EmptyFolderAt(int dirFd)
{
    // fdopendir takes over its own descriptor; dirFd stays ours for the unlinks.
    const int listFd = ::dup(dirFd);
    if (listFd < 0)
        return;
    DIR* d = ::fdopendir(listFd);
    if (!d) {
        ::close(listFd);
        return;
    }
    while (dirent* e = ::readdir(d)) {
        const char* name = e->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        struct stat st {};
        if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            const int sub = ::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub >= 0) {
                EmptyFolderAt(sub);
                ::close(sub);
            }
            ::unlinkat(dirFd, name, AT_REMOVEDIR);
        } else {
            ::unlinkat(dirFd, name, 0);
        }
    }
    ::closedir(d);
}

} // namespace

void EmptyGameDataFolder(const QString& appDir)
{
    if (appDir.isEmpty())
        return;
    int fd = ::open(QFile::encodeName(appDir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (const char* part : {"GAMES", "Velorun", "DATA"}) {
        if (fd < 0)
            return;
        const int next = ::openat(fd, part, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        ::close(fd);
        fd = next;
    }
    if (fd < 0)
        return;
    EmptyFolderAt(fd);
    ::close(fd);
}

} // namespace pulvex
