#include "sessions/SesDurationRules.h"

#include "shell/Paths.h"

namespace pulvex {

float SesDurationLevel(int index)
{
    switch (index) {
    case 1:
        return 0.5f;
    case 2:
        return 1.0f;
    case 3:
        return 1.25f;
    default:
        return 0.25f;
    }
}

QString SesDurationTime(int index)
{
    switch (index) {
    case 1:
        return QStringLiteral("05:00");
    case 2:
        return QStringLiteral("07:00");
    default:
        return QStringLiteral("03:00");
    }
}

QString ClampMonitoringDurationText(const QString& text)
{
    QString s = NormalizeMinSecText(text);
    for (int i : {0, 3})
        if (s[i] > u'5')
            s[i] = u'5';
    return s;
}

} // namespace pulvex
