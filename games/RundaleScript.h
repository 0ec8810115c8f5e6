#pragma once
// The stand-in game without a window, for tests: a script of one command a line,
// run on a 5 ms poll of the link.
//   send <text>        one record; "\n" in the text starts a new line, one LF is added
//   trial <n> | end    a trial starts / the current one ends
//   wait <text> [ms]   until a line received after the previous wait contains text
//   waitrr <count> [ms] until that many RR values came
//   sleep <ms>
//   hold <ms>          keeps the lock of the window's mailbox that long
//   die                dies (SIGKILL) while holding that lock
//   echo               from here on, sends every record received straight back
//   exit               sends "CONTROL.STATE = EXIT;"
//   quit               ends the program (it also ends on "SYS.EXIT = 1")
// A wait that times out logs "timeout" and ends the program with code 2.
#include "games/RundaleLink.h"

#include <QElapsedTimer>
#include <QObject>
#include <QStringList>
#include <QTimer>

namespace rundale {

class TRundaleScript : public QObject {
    Q_OBJECT
public:
    TRundaleScript(TRundaleLink& link, QStringList commands);
    void Start();

private:
    void Tick();
    // True when the current command is done.
    bool Step(const QString& cmd, const QString& arg);
    void Finish(int code);

    TRundaleLink& FLink;
    QStringList FCommands;
    int FAt = 0;
    qsizetype FLineCursor = 0;
    bool FEcho = false;
    QElapsedTimer FStepClock;
    QTimer FTimer;
};

} // namespace rundale
