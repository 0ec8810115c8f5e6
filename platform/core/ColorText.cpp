#include "platform/core/ColorText.h"

namespace pulvex {

std::optional<uint32_t> ColorTextToBGR(const QString& text)
{
    const qsizetype open = text.indexOf(u'(');
    const QString inner = open < 0 ? text : text.mid(open + 1);
    uint32_t v[3] = {0, 0, 0};
    int part = 0;
    bool digits = false;
    for (qsizetype i = 0; i <= inner.size() && part < 3; ++i) {
        const QChar ch = i < inner.size() ? inner[i] : QChar(u',');
        if (ch == u',' || ch == u')') {
            if (!digits)
                return std::nullopt;
            ++part;
            digits = false;
        } else if (ch >= u'0' && ch <= u'9') {
            // Modulo 256 as the digits come, so a long run cannot overflow.
            v[part] = (v[part] * 10 + uint32_t(ch.unicode() - u'0')) % 256;
            digits = true;
        }
    }
    if (part < 3)
        return std::nullopt;
    return v[0] + 256 * v[1] + 65536 * v[2];
}

} // namespace pulvex
