#include "review/MusicColors.h"

#include "platform/core/ColorText.h"

namespace pulvex {

TMusicColors LoadMusicColors(const QString& fileName, QString& error)
{
    TMusicColors c;
    uint32_t* targets[7] = {&c.MusicIntervalColors[0], &c.MusicIntervalColors[1],
                            &c.MusicIntervalColors[2], &c.MusicIntervalColors[3],
                            &c.MusicIntervalColors[4], &c.MusicMajorColor, &c.MusicMinorColor};
    const char* keys[7] = {"IntColor1", "IntColor2", "IntColor3", "IntColor4",
                           "IntColor5", "MajorColor", "MinorColor"};
    std::vector<TColorSetting> settings;
    for (int i = 0; i < 7; ++i)
        settings.push_back({QString::fromLatin1(keys[i]), *targets[i]});
    error.clear();
    if (!ReadColorSettings(fileName, settings, &error))
        return c;
    for (int i = 0; i < 7; ++i)
        *targets[i] = settings[size_t(i)].Color;
    return c;
}

} // namespace pulvex
