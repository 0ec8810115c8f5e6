#include "platform/core/ColorText.h"

#include "platform/core/Cp1251.h"
#include "platform/core/DataFiles.h"
#include "platform/core/TextLines.h"

#include <QFileInfo>
#include <QStringDecoder>

namespace pulvex {

std::optional<uint32_t> ParseColorText(QStringView text)
{
    const qsizetype open = text.indexOf(u'(');
    if (open < 0)
        return std::nullopt;
    qsizetype i = open + 1;
    uint32_t c[3];
    for (uint32_t& component : c) {
        bool digits = false;
        uint32_t n = 0;
        for (; i < text.size() && text[i] != u',' && text[i] != u')'; ++i) {
            const char16_t ch = text[i].unicode();
            if (ch >= u'0' && ch <= u'9') {
                n = (n * 10 + uint32_t(ch - u'0')) % 256;
                digits = true;
            }
        }
        if (!digits)
            return std::nullopt;
        component = n;
        ++i; // past the "," or ")"
    }
    return c[0] | (c[1] << 8) | (c[2] << 16);
}

QString DecodeSettingsText(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (utf8.hasError())
        return FromCp1251(bytes);
    return text;
}

QString NameValueOf(const QStringList& lines, QStringView name)
{
    for (const QString& line : lines) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq >= 0 && QStringView(line).left(eq).compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1);
    }
    return {};
}

bool ReadSettingsLines(const QString& fileName, QStringList& lines, QString* error)
{
    lines.clear();
    if (!QFileInfo::exists(fileName))
        return true;
    QByteArray bytes;
    if (!ReadSettingsFile(fileName, bytes, error))
        return false;
    lines = SplitTextLines(DecodeSettingsText(bytes));
    return true;
}

bool ReadColorSettings(const QString& fileName, std::vector<TColorSetting>& settings,
                       QString* error)
{
    QStringList lines;
    if (!ReadSettingsLines(fileName, lines, error))
        return false;
    for (TColorSetting& s : settings) {
        if (const auto c = ParseColorText(NameValueOf(lines, s.Key)))
            s.Color = *c;
    }
    return true;
}

} // namespace pulvex
