#pragma once
// The game program as the seance sees it: started once, then watched. The window
// never ends it; it asks the game to quit through the mailbox.
#include <QString>

#include <memory>
#include <vector>

#include <sys/types.h>

class QSocketNotifier;

namespace pulvex {

class IGameProcess {
public:
    virtual ~IGameProcess() = default;
    virtual bool Start(const QString& fileName) = 0;
    // False once the started program has ended (or none was started).
    virtual bool IsAlive() = 0;
    // The game was asked to quit and is no longer watched: it is reaped once it ends.
    virtual void ReapWhenEnded() {}
};

// Started through RunProgram in its own folder, with no descriptor of ours. The check
// reaps the child. A game let go is reaped as soon as it ends, when the thread runs an
// event loop (its pidfd tells), and at the latest by the next check, start or let-go:
// an ended game leaves no zombie for long, and a game that never ends costs no thread.
class TRunProgramGame : public IGameProcess {
public:
    TRunProgramGame() = default;
    ~TRunProgramGame() override;
    TRunProgramGame(const TRunProgramGame&) = delete;
    TRunProgramGame& operator=(const TRunProgramGame&) = delete;

    bool Start(const QString& fileName) override;
    bool IsAlive() override;
    void ReapWhenEnded() override;

private:
    struct TLetGo {
        ~TLetGo();
        pid_t Pid = -1;
        int Fd = -1; // its pidfd, readable once it ended
        std::unique_ptr<QSocketNotifier> Notifier;
        bool Ended = false;
    };
    void ReapLetGo();

    pid_t FPid = -1;
    std::vector<std::unique_ptr<TLetGo>> FLetGo;
};

// Deletes everything inside AppDir + "GAMES/Velorun/DATA/", keeping the folder. No link
// is followed on the way there or inside (a link is removed, never its target); a
// part of that path that is a link makes it do nothing. Failures are ignored.
void EmptyGameDataFolder(const QString& appDir);

} // namespace pulvex
