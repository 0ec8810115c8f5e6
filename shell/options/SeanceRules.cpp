#include "shell/options/SeanceRules.h"

#include "platform/core/RtlText.h"
#include "platform/core/SafeFormat.h"
#include "platform/core/TextLines.h"
#include "shell/lang/LangTables.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <exception>

namespace pulvex {

QString SeanceDateText(const QDateTime& t)
{
    return FormatDateTimeText(QStringLiteral("dd-mm-yyyy hh:nn:ss"), t);
}

namespace {
// Set in a seance's folder while its record still lacks the outcome of a
// recording; the file is empty and its time is the recording's start.
const QString kRecordedMark = QStringLiteral(".recorded");

bool WriteRecorded(TDB* db, const QString& seanceID, const QString* dataType,
                   const QDateTime& start, QString* error)
{
    TSeanceDBObject& seances = *db->Seance;
    try {
        seances.SetParentID(db->GetParentIDFromID(seanceID));
        if (!seances.Find(seanceID))
            return false;
        if (dataType)
            seances.SetValue(QStringLiteral("DataType"), *dataType);
        seances.SetValue(QStringLiteral("Date"), SeanceDateText(start));
        seances.SetValue(QStringLiteral("Status"), QStringLiteral("1"));
        seances.Update();
        return true;
    } catch (const std::exception& e) {
        if (error)
            *error = QString::fromUtf8(e.what());
        // The cursor leaves the record as it is on disk, not as it was meant.
        seances.SetParentID(seances.ParentID());
        return false;
    }
}
} // namespace

bool StoreRecordedSeance(const QString& seanceID, int dataType, const QDateTime& start,
                         QString* error, TDB* db)
{
    if (!db)
        return false;
    const QString kind = QString::number(dataType);
    if (WriteRecorded(db, seanceID, &kind, start, error)) {
        QFile::remove(seanceID + kRecordedMark);
        return true;
    }
    // The kind reached the record before the recording began; the start and
    // the status wait in the mark.
    QFile mark(seanceID + kRecordedMark);
    if (mark.open(QIODevice::WriteOnly | QIODevice::Truncate))
        mark.setFileTime(start, QFileDevice::FileModificationTime);
    return false;
}

bool CompletePendingSeance(TSeanceData& data, TDB* db, QString* error)
{
    const QString markName = data.ID + kRecordedMark;
    if (!db || data.ID.isEmpty() || !QFileInfo::exists(markName))
        return false;
    if (!data.Status.isEmpty()) {
        QFile::remove(markName);
        return false;
    }
    const QDateTime start = QFileInfo(markName).lastModified();
    // Listed at the recording's start also while its record waits for room.
    data.Date = SeanceDateText(start);
    if (!WriteRecorded(db, data.ID, nullptr, start, error))
        return false;
    QFile::remove(markName);
    data.Status = QStringLiteral("1");
    return true;
}

bool IsSeancePending(const TSeanceData& data)
{
    return !data.ID.isEmpty() && data.Status.isEmpty() &&
           QFileInfo::exists(data.ID + kRecordedMark);
}

QString SessionPrefix(int tag)
{
    return tag <= 0 ? QString() : QString::number(tag + 1) + u'_';
}

int SessionButtonImage(int dataType, int tag)
{
    switch (dataType) {
    case 0:
        return 15;
    case 1:
        return tag == 0 ? 15 : 16;
    default:
        return 14;
    }
}

QPoint NearNodeBoxPosition(QPoint textCorner, const QRect& client, QPoint toScreen,
                           const QSize& screen)
{
    int x = std::min(textCorner.x(), client.right());
    int y = std::clamp(textCorner.y(), client.top(), std::max(client.top(), client.bottom()));
    x += toScreen.x();
    y += toScreen.y();
    x = std::clamp(x, 0, std::max(0, screen.width() - 300));
    y = std::clamp(y, 0, std::max(0, screen.height() - 170));
    return {x, y};
}

namespace {
bool IsDecimalInteger(const QString& s)
{
    static const QRegularExpression re(QStringLiteral("^[+-]?[0-9]+$"));
    return re.match(s).hasMatch();
}

void CheckValue(QString& list, const QString& value, const char* missingKey, const char* missing,
                const char* invalidKey, const char* invalid)
{
    const QString v = Trim(value);
    if (v.isEmpty())
        list += QStringLiteral("\r\n") +
                GetLangText(QLatin1String(missingKey), QString::fromUtf8(missing));
    else if (!IsDecimalInteger(v) || v == u"-1")
        list += QStringLiteral("\r\n") +
                SafeFormat(GetLangText(QLatin1String(invalidKey), QString::fromUtf8(invalid)), v);
}
} // namespace

QString AnthropometryCheck(const TAnthropometry& a)
{
    QString list;
    CheckValue(list, a.Height, "mf.msg5", "Не введено значение роста", "mf.msg6",
               "Неверное значение роста: \"%s\"");
    CheckValue(list, a.ArmSpan, "mf.msg7", "Не введено значение размаха рук", "mf.msg8",
               "Неверное значение размаха рук: \"%s\"");
    CheckValue(list, a.EyeDistance, "mf.msg9", "Не введено значение расстояния между глаз",
               "mf.msg10", "Неверное значение расстояния между глаз: \"%s\"");
    if (a.Sex == u"M")
        CheckValue(list, a.ShoulderWidth, "mf.msg13", "Не введено значение ширины плеч", "mf.msg14",
                   "Неверное значение ширины плеч: \"%s\"");
    else
        CheckValue(list, a.ClothingSize, "mf.msg11", "Не выбран размер одежды", "mf.msg12",
                   "Неверное значение размера одежды: \"%s\"");
    CheckValue(list, a.Weight, "mf.msg15", "Не введено значение веса", "mf.msg16",
               "Неверное значение веса: \"%s\"");
    return list;
}

QStringList SplitPastedLines(const QString& text)
{
    return SplitTextLines(text);
}

} // namespace pulvex
