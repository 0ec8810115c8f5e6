#pragma once
// The stand-in game's side of the link: both mailboxes, the "DEVICE" value, and every
// line the seance window sent, in order. Its window and its script both poll it.
#include "sessions/game/DataExchange.h"
#include "sessions/game/GameMessages.h"

#include <QFile>
#include <QList>
#include <QString>

#include <functional>

namespace rundale {

class TRundaleLink {
public:
    // Opens both mailboxes, reads "DEVICE", tells the window the game has loaded.
    // `logFile` (may be empty) receives one line per event, flushed at once.
    void Open(const QString& logFile);
    // Takes what the window sent; false once "SYS.EXIT = 1" came.
    bool Poll();

    void StartTrial(int n);
    void EndTrial();
    void SendExit();
    void Send(const QByteArray& text);
    // Writes what was received into DATA/ beside the program.
    void WriteDataFile() const;
    void Log(const QString& line);

    QString Device;
    QString Player;
    QList<int> RR;
    QStringList Lines; // every line received
    bool ExitAsked = false;
    // Called for each record received, before its lines are taken.
    std::function<void(QByteArrayView record)> OnRecord;

    pulvex::TDataExchange ToWindow;   // "BFB.DataFromGame"
    pulvex::TDataExchange FromWindow; // "BFB.DataToGame"

private:
    QFile FLog;
};

} // namespace rundale
