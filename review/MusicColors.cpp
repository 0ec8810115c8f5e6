#include "review/MusicColors.h"

#include "platform/core/ColorText.h"
#include "shell/lang/LangTables.h"
#include "shell/ui/Options.h"

#include <QFile>

namespace pulvex {

TMusicColors ParseMusicColors(const QStringList& lines)
{
    TMusicColors c;
    auto read = [&](const char* key, uint32_t& target) {
        if (auto v = ColorTextToBGR(OptionsValue(lines, QString::fromLatin1(key))))
            target = *v;
    };
    read("IntColor1", c.MusicIntervalColors[0]);
    read("IntColor2", c.MusicIntervalColors[1]);
    read("IntColor3", c.MusicIntervalColors[2]);
    read("IntColor4", c.MusicIntervalColors[3]);
    read("IntColor5", c.MusicIntervalColors[4]);
    read("MajorColor", c.MusicMajorColor);
    read("MinorColor", c.MusicMinorColor);
    return c;
}

TMusicColors LoadMusicColors(const QString& fileName, QString& error)
{
    error.clear();
    if (!QFile::exists(fileName))
        return {};
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly)) {
        error = GetLangText("Music.ColorsUnreadable", QStringLiteral("Не удалось прочитать файл \"%1\": %2"))
                    .arg(fileName, f.errorString());
        return {};
    }
    return ParseMusicColors(SplitOptionsText(f.readAll()));
}

} // namespace pulvex
