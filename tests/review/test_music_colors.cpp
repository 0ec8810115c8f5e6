#include "review/MusicColors.h"

#include "platform/core/ColorText.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace pulvex;

TEST(MusicColors, ColorTexts)
{
    const struct { const char* text; int64_t bgr; } cases[] = {
        {"(255,0,0)", 0x0000FF},
        {"(0,0,255)", 0xFF0000},
        {" ( 1 , 2 , 3 ) ", 0x030201},
        {"(256,257,512)", 0x000100},   // each component modulo 256
        {"(1a0,x20,30z)", 0x1E140A},    // the digits of a part form its number
        {"(99999999999999999999,0,0)", 0xFF}, // 10^20 - 1 mod 256 = 255
        {"(10,20)", -1},
        {"(10,,30)", -1},
        {"(,,)", -1},
        {"", -1},
        {"red", -1},
        {"10,20,30", 0x1E140A},        // no "(": the whole text
        {"(10,20,30,40)", 0x1E140A},
    };
    for (auto c : cases) {
        const auto v = ColorTextToBGR(QString::fromUtf8(c.text));
        if (c.bgr < 0)
            EXPECT_FALSE(v.has_value()) << c.text;
        else
            EXPECT_EQ(v.value_or(0xFFFFFFFF), uint32_t(c.bgr)) << c.text;
    }
}

TEST(MusicColors, KeysAndDefaults)
{
    const TMusicColors defaults = ParseMusicColors({});
    EXPECT_EQ(defaults.MusicIntervalColors[0], 0xC80000u);
    EXPECT_EQ(defaults.MusicIntervalColors[1], 0xC8u);
    EXPECT_EQ(defaults.MusicIntervalColors[2], 0xC800u);
    EXPECT_EQ(defaults.MusicIntervalColors[3], 0xC8C8u);
    EXPECT_EQ(defaults.MusicIntervalColors[4], 0xC8C800u);
    EXPECT_EQ(defaults.MusicMajorColor, 0x8000u);
    EXPECT_EQ(defaults.MusicMinorColor, 0x80u);

    const char* keys[] = {"IntColor1", "IntColor2", "IntColor3", "IntColor4",
                          "IntColor5", "MajorColor", "MinorColor"};
    for (int k = 0; k < 7; ++k) {
        const TMusicColors c = ParseMusicColors({QString::fromLatin1(keys[k]) + "=(1,2,3)"});
        const uint32_t got[7] = {c.MusicIntervalColors[0], c.MusicIntervalColors[1],
                                 c.MusicIntervalColors[2], c.MusicIntervalColors[3],
                                 c.MusicIntervalColors[4], c.MusicMajorColor, c.MusicMinorColor};
        const uint32_t def[7] = {0xC80000, 0xC8, 0xC800, 0xC8C8, 0xC8C800, 0x8000, 0x80};
        for (int j = 0; j < 7; ++j)
            EXPECT_EQ(got[j], j == k ? 0x030201u : def[j]) << keys[k] << " " << j;
    }
    EXPECT_EQ(ParseMusicColors({"majorcolor=(1,2,3)"}).MusicMajorColor, 0x030201u);
    EXPECT_EQ(ParseMusicColors({"MajorColor=(1,2)"}).MusicMajorColor, 0x8000u);
}

TEST(MusicColors, File)
{
    QString error;
    QTemporaryDir dir;
    EXPECT_EQ(LoadMusicColors(dir.filePath("music.ini"), error).MusicMinorColor, 0x80u);
    EXPECT_TRUE(error.isEmpty());

    QFile f(dir.filePath("music.ini"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[x]\r\nMinorColor=(0,0,255)\r\nIntColor1=(10,20,30)\r\n");
    f.close();
    const TMusicColors c = LoadMusicColors(dir.filePath("music.ini"), error);
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(c.MusicMinorColor, 0xFF0000u);
    EXPECT_EQ(c.MusicIntervalColors[0], 0x1E140Au);

    // A folder in the file's place cannot be read: defaults and a reason.
    QTemporaryDir other;
    ASSERT_TRUE(QDir(other.path()).mkdir("music.ini"));
    EXPECT_EQ(LoadMusicColors(other.filePath("music.ini"), error).MusicMinorColor, 0x80u);
    EXPECT_FALSE(error.isEmpty());
}
