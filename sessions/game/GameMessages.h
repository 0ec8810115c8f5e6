#pragma once
// The game link's messages: one mailbox record per message, its text lines of
// "Name = Value" ended by LF, in Windows-1251. Shared by the game seance and the
// stand-in game so both read and write the link one way.
#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

namespace pulvex {

inline constexpr char DataFromGameName[] = "BFB.DataFromGame";
inline constexpr char DataToGameName[] = "BFB.DataToGame";

struct TGameLine {
    QString Name;
    QString Value;
};

// The texts of the records in what a Recv handed over, in order. The walk follows the
// length words, passes over a record of length 0 and ends at a length beyond the bytes
// received; a text ends at its NUL or at the end of its record. `whole` (when given)
// tells whether the walk reached the end of the bytes. The views point into `bytes`.
QList<QByteArrayView> SplitMailboxRecords(const QByteArray& bytes, bool* whole = nullptr);
// The lines of one record: " = " taken as "=", lines split at CR, LF or CR LF, the name
// before a line's first "=", the value after it (empty lines dropped).
QList<TGameLine> ParseGameMessage(QByteArrayView text);
// One record's text: each line "Name = Value" LF, in Windows-1251.
QByteArray GameMessage(const QList<TGameLine>& lines);

// The player's name as it may stand in a value: CR, LF and NUL would end the line (or
// the record) and let a name carry lines of its own, so they become blanks.
QString GamePlayerName(const QString& nickName);

// The answer to "CONTROL.STATE = LOAD;".
QByteArray GameSetupMessage(const QString& nickName);
// "BFB.RR1 = <ms>" LF.
QByteArray GameRRMessage(long long ms);
QByteArray GameExitMessage();

} // namespace pulvex
