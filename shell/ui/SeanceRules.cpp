#include "shell/ui/SeanceRules.h"

#include "platform/core/TextLines.h"
#include "platform/core/RtlText.h"
#include "platform/core/SafeFormat.h"
#include "shell/lang/LangTables.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace pulvex {

QString SeanceDateText(const QDateTime& t)
{
    return FormatDateTimeText(QStringLiteral("dd-mm-yyyy hh:nn:ss"), t);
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
