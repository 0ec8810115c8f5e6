#include "platform/core/Colors.h"

#include "platform/core/RtlText.h"

#include <QStringList>

namespace pulvex {

QColor ColorFromBGR(uint32_t bgr)
{
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

uint32_t ColorToBGR(const QColor& c)
{
    return uint32_t(c.red()) | (uint32_t(c.green()) << 8) | (uint32_t(c.blue()) << 16);
}

QColor ColorFromARGB(uint32_t argb)
{
    return QColor(int((argb >> 16) & 0xFF), int((argb >> 8) & 0xFF), int(argb & 0xFF),
                  int((argb >> 24) & 0xFF));
}

uint32_t ColorToARGB(const QColor& c)
{
    return (uint32_t(c.alpha()) << 24) | (uint32_t(c.red()) << 16) | (uint32_t(c.green()) << 8) |
           uint32_t(c.blue());
}

QColor ColorFromSettingsText(const QString& text, const QColor& def)
{
    QString t = Trim(text);
    if (!t.startsWith(u'(') || !t.endsWith(u')'))
        return def;
    const QStringList parts = t.mid(1, t.size() - 2).split(u',');
    if (parts.size() != 3)
        return def;
    int v[3];
    for (int i = 0; i < 3; ++i) {
        if (!TryStrToInt(parts[i], v[i]) || v[i] < 0 || v[i] > 255)
            return def;
    }
    return QColor(v[0], v[1], v[2]);
}

QString ColorToSettingsText(const QColor& c)
{
    return QStringLiteral("(%1,%2,%3)").arg(c.red()).arg(c.green()).arg(c.blue());
}

} // namespace pulvex
