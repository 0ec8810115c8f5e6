/*
 * Checks how the music colours are loaded from a settings file. With no file, all seven colours
 * keep their defaults. Each key is read on its own, and key names match in any letter case. A
 * colour written as "(r,g,b)" is packed with r in the lowest byte, so "(1,2,3)" becomes 0x030201.
 * A text that is not three numbers leaves that colour at its default. A file that cannot be opened
 * keeps every default and puts a reason in the error text.
 */
#include "review/MusicColors.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace pulvex;

namespace {

// The key names and their defaults, in the same order that All returns the loaded colours.
const char* const kKeys[7] = {"IntColor1", "IntColor2", "IntColor3", "IntColor4",
                              "IntColor5", "MajorColor", "MinorColor"};
const uint32_t kDefaults[7] = {0xC80000, 0xC8, 0xC800, 0xC8C8, 0xC8C800, 0x8000, 0x80};

std::array<uint32_t, 7> All(const TMusicColors& c)
{
    return {c.MusicIntervalColors[0], c.MusicIntervalColors[1], c.MusicIntervalColors[2],
            c.MusicIntervalColors[3], c.MusicIntervalColors[4], c.MusicMajorColor,
            c.MusicMinorColor};
}

TMusicColors FromText(const QTemporaryDir& dir, const QByteArray& text)
{
    QFile f(dir.filePath("music.ini"));
    // The same file is rewritten on every call, so each case sees only its own text.
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
    f.close();
    QString error;
    const TMusicColors c = LoadMusicColors(dir.filePath("music.ini"), error);
    EXPECT_TRUE(error.isEmpty());
    return c;
}

} // namespace

TEST(MusicColors, NoFileGivesTheDefaults)
{
    QTemporaryDir dir;
    QString error;
    const auto c = All(LoadMusicColors(dir.filePath("music.ini"), error));
    EXPECT_TRUE(error.isEmpty());
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(c[size_t(i)], kDefaults[i]) << kKeys[i];
}

TEST(MusicColors, EachKey)
{
    QTemporaryDir dir;
    for (int k = 0; k < 7; ++k) {
        // A single key set to "(1,2,3)" with a CRLF line end must change that colour alone.
        const auto c = All(FromText(dir, QByteArray(kKeys[k]) + "=(1,2,3)\r\n"));
        for (int j = 0; j < 7; ++j)
            EXPECT_EQ(c[size_t(j)], j == k ? 0x030201u : kDefaults[j]) << kKeys[k] << " " << j;
    }
}

TEST(MusicColors, ColourTexts)
{
    QTemporaryDir dir;
    const struct { const char* value; uint32_t minor; } cases[] = {
        {"(0,0,255)", 0xFF0000},
        {"(256,257,512)", 0x000100}, // each component modulo 256
        {"(10,20)", 0x80},           // not three numbers: the default
        {"(10,,30)", 0x80},
        {"red", 0x80},
        {"", 0x80},
    };
    for (auto c : cases)
        EXPECT_EQ(FromText(dir, QByteArray("minorcolor=") + c.value + "\r\n").MusicMinorColor,
                  c.minor) << c.value;
}

TEST(MusicColors, UnreadableFileKeepsTheDefaultsAndSaysWhy)
{
    QTemporaryDir dir;
    // A folder with the file's name exists but cannot be read as a file. This differs from the
    // missing file, which gives no error.
    ASSERT_TRUE(QDir(dir.path()).mkdir("music.ini"));
    QString error;
    EXPECT_EQ(LoadMusicColors(dir.filePath("music.ini"), error).MusicMinorColor, 0x80u);
    EXPECT_FALSE(error.isEmpty());
}
