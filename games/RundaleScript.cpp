/*
 * Runs a script of text commands against the game link from a 5 ms timer. Each tick polls the
 * link, then runs commands in order until one reports that it is not yet done, so waits and sleeps
 * are retried on later ticks instead of blocking. FAt is the current command and FStepClock
 * measures how long it has been current. FLineCursor stops a wait from matching a line an earlier
 * wait already matched. Finish ends the run: it stops the timer, writes the data file, logs the
 * exit code and leaves the event loop.
 */
#include "games/RundaleScript.h"

#include <QCoreApplication>

#include <csignal>
#include <unistd.h>

namespace rundale {

namespace {

constexpr int kDefaultWaitMs = 20000;

// Parses an optional timeout; any text that is not a whole number, including empty text, gives the
// fallback.
int WaitBound(const QString& text, int fallback)
{
    bool ok = false;
    const int v = text.toInt(&ok);
    return ok ? v : fallback;
}

} // namespace

TRundaleScript::TRundaleScript(TRundaleLink& link, QStringList commands)
    : FLink(link), FCommands(std::move(commands))
{
    FTimer.setInterval(5);
    connect(&FTimer, &QTimer::timeout, this, [this] { Tick(); });
    // Once echo is on, every record the link delivers is sent back unchanged to the window.
    FLink.OnRecord = [this](QByteArrayView record) {
        if (FEcho)
            FLink.ToWindow.Send(record.toByteArray());
    };
}

void TRundaleScript::Start()
{
    FStepClock.start();
    FTimer.start();
}

void TRundaleScript::Finish(int code)
{
    // Stopped first so that no further tick runs commands while the program shuts down.
    FTimer.stop();
    FLink.WriteDataFile();
    FLink.Log(QStringLiteral("end %1").arg(code));
    QCoreApplication::exit(code);
}

void TRundaleScript::Tick()
{
    // When the link's poll reports the end, the script stops with code 0, whatever command is
    // pending.
    if (!FLink.Poll()) {
        Finish(0);
        return;
    }
    while (FAt < FCommands.size()) {
        const QString line = FCommands[FAt].trimmed();
        const qsizetype sp = line.indexOf(u' ');
        const QString cmd = sp < 0 ? line : line.left(sp);
        const QString arg = sp < 0 ? QString() : line.mid(sp + 1);
        // Blank lines and lines starting with # are skipped; a false Step leaves FAt in place, so
        // the same command is retried on the next tick.
        if (!line.isEmpty() && !line.startsWith(u'#') && !Step(cmd, arg))
            return;
        // quit, a timeout or a failed command has called Finish, which stopped the timer;
        // returning here keeps FAt from moving on.
        if (!FTimer.isActive())
            return;
        ++FAt;
        // Restarted for each command, so sleep and wait timeouts count from the moment the command
        // became current.
        FStepClock.restart();
    }
}

bool TRundaleScript::Step(const QString& cmd, const QString& arg)
{
    if (cmd == u"send") {
        QString text = arg;
        // The two characters backslash and n become a newline, so the text a\nb is sent as a, LF,
        // b, LF.
        text.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
        FLink.Send(text.toLatin1() + '\n');
        return true;
    }
    if (cmd == u"trial") {
        FLink.StartTrial(arg.toInt());
        return true;
    }
    if (cmd == u"end") {
        FLink.EndTrial();
        return true;
    }
    if (cmd == u"exit") {
        FLink.SendExit();
        return true;
    }
    if (cmd == u"echo") {
        FEcho = true;
        return true;
    }
    if (cmd == u"quit") {
        Finish(0);
        return true;
    }
    if (cmd == u"sleep")
        return FStepClock.elapsed() >= arg.toInt();
    if (cmd == u"wait" || cmd == u"waitrr") {
        const QStringList parts = arg.split(u' ', Qt::SkipEmptyParts);
        // Only a last word that parses as a number counts as the timeout: "wait ready 500" waits
        // 500 ms for "ready", while "wait 500" searches for "500" with the 20000 ms default.
        const int given = WaitBound(parts.size() > 1 ? parts.last() : QString(), -1);
        const int bound = given < 0 ? kDefaultWaitMs : given;
        if (cmd == u"waitrr") {
            // With no count given, this condition never holds and the command times out.
            if (!parts.isEmpty() && FLink.RR.size() >= parts.first().toInt())
                return true;
        } else {
            const QString text = given < 0 ? arg : arg.left(arg.lastIndexOf(u' '));
            // The search starts at FLineCursor and the cursor moves past each match, so two
            // identical waits need two matching lines.
            for (qsizetype i = FLineCursor; i < FLink.Lines.size(); ++i)
                if (FLink.Lines[i].contains(text)) {
                    FLineCursor = i + 1;
                    return true;
                }
        }
        if (FStepClock.elapsed() > bound) {
            FLink.Log(QStringLiteral("timeout ") + arg);
            Finish(2);
        }
        return false;
    }
    if (cmd == u"hold" || cmd == u"die") {
        // A lock of its own on the window's mailbox, as a game stuck or killed in the
        // middle of a read would leave it.
        ipc::TSharedLock lock;
        // If the lock cannot be opened or taken within 2000 ms, the script ends with code 3.
        if (!lock.OpenOrCreate(std::string("mut") + pulvex::DataToGameName) ||
            lock.Wait(2000) != ipc::TSharedLock::TWaitResult::Acquired) {
            FLink.Log(QStringLiteral("lock failed"));
            Finish(3);
            return true;
        }
        FLink.Log(QStringLiteral("holding"));
        // die kills the process while it still holds the lock, so the lock is never released; hold
        // sleeps the whole thread for the given milliseconds, and no polling happens meanwhile.
        if (cmd == u"die")
            ::kill(::getpid(), SIGKILL);
        ::usleep(useconds_t(arg.toInt()) * 1000);
        lock.Release();
        return true;
    }
    // Any other command ends the script with code 4.
    FLink.Log(QStringLiteral("unknown ") + cmd);
    Finish(4);
    return true;
}

} // namespace rundale
