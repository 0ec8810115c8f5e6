#include "games/RundaleLink.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>

namespace rundale {

using namespace pulvex;

void TRundaleLink::Open(const QString& logFile)
{
    if (!logFile.isEmpty()) {
        FLog.setFileName(logFile);
        FLog.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text);
    }
    const bool toOpen = ToWindow.Open(DataFromGameName);
    const bool fromOpen = FromWindow.Open(DataToGameName);
    Log(QStringLiteral("mailboxes %1 %2").arg(toOpen).arg(fromOpen));
    QSettings s(QStringLiteral("Kestrane"), QStringLiteral("Rundale"));
    Device = s.value(QStringLiteral("BFB/DEVICE")).toString();
    Log(QStringLiteral("device ") + Device);
    Send("CONTROL.STATE = LOAD;\n");
}

void TRundaleLink::Log(const QString& line)
{
    if (!FLog.isOpen())
        return;
    FLog.write(line.toUtf8() + '\n');
    FLog.flush();
}

void TRundaleLink::Send(const QByteArray& text)
{
    ToWindow.Send(text);
    Log(QStringLiteral("sent ") + QString::fromLatin1(text).trimmed());
}

void TRundaleLink::StartTrial(int n)
{
    Send("BFB.CURRENT.TRIAL = " + QByteArray::number(n) + '\n');
}

void TRundaleLink::EndTrial()
{
    Send("BFB.CURRENT.TRIAL = \"\";\n");
}

void TRundaleLink::SendExit()
{
    Send("CONTROL.STATE = EXIT;\n");
}

bool TRundaleLink::Poll()
{
    QByteArray bytes;
    if (FromWindow.Recv(bytes)) {
        for (QByteArrayView record : SplitMailboxRecords(bytes)) {
            if (OnRecord)
                OnRecord(record);
            for (const TGameLine& line : ParseGameMessage(record)) {
                const QString text = line.Name + QStringLiteral(" = ") + line.Value;
                Lines.append(text);
                Log(QStringLiteral("recv ") + text);
                if (line.Name == u"BFB.RR1")
                    RR.append(line.Value.toInt());
                else if (line.Name == u"CONTROL.PLAYER")
                    Player = line.Value;
                else if (line.Name == u"SYS.EXIT" && line.Value == u"1")
                    ExitAsked = true;
            }
        }
    }
    return !ExitAsked;
}

void TRundaleLink::WriteDataFile() const
{
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/DATA");
    QDir().mkpath(dir);
    QFile f(dir + QStringLiteral("/results.txt"));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    f.write("player: " + Player.toUtf8() + "\ndevice: " + Device.toUtf8() + "\n");
    for (int rr : RR)
        f.write(QByteArray::number(rr) + '\n');
}

} // namespace rundale
