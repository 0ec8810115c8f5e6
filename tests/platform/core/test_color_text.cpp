// Colour texts of the heart song's and the atlas's settings files.
#include "platform/core/ColorText.h"
#include "platform/core/Cp1251.h"
#include "platform/core/DataFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace pulvex;

TEST(ColorText, ComponentsInParentheses)
{
    struct Case {
        const char* text;
        std::optional<uint32_t> color;
    } cases[] = {
        {"(255, 200, 0)", 0x0000C8FF},
        {"(1,2,3)", 0x00030201},
        {"  x(1a0, b2 ,3 ) tail", 0x0003020A}, // other characters are skipped
        {"(1,2,3", 0x00030201},                // the end of the text ends the last number
        {"(256,257,511)", 0x00FF0100},         // each component modulo 256
        {"(123456789012345678901234567890,0,0)", 0x000000D2}, // 30 digits never overflow
        {"(1,,3)", std::nullopt},                             // a missing number keeps the default
        {"(1,2)", std::nullopt},
        {"1,2,3", std::nullopt}, // no "("
        {"", std::nullopt},
        {"()", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseColorText(QString::fromUtf8(c.text)), c.color) << c.text;
}

TEST(ColorText, SettingsFileKeepsDefaultsWhereNothingReadable)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("moptions.ini");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(ToCp1251(
        QStringLiteral("Имя=значение\r\natlas1=(10,20,30)\r\nAtlas2=(1,2)\r\nAtlas1=(9,9,9)\r\n")));
    f.close();
    std::vector<TColorSetting> s = {{"Atlas1", 1}, {"Atlas2", 2}, {"Atlas3", 3}};
    ASSERT_TRUE(ReadColorSettings(file, s));
    EXPECT_EQ(s[0].Color, 0x001E140Au); // names without regard to case, the first line wins
    EXPECT_EQ(s[1].Color, 2u);
    EXPECT_EQ(s[2].Color, 3u);

    std::vector<TColorSetting> missing = {{"Atlas1", 7}};
    EXPECT_TRUE(ReadColorSettings(dir.filePath("none.ini"), missing));
    EXPECT_EQ(missing[0].Color, 7u);

    // A folder where the file should be cannot be read: an error, the defaults stay.
    ASSERT_TRUE(QDir(dir.path()).mkdir("music.ini"));
    QString error;
    EXPECT_FALSE(ReadColorSettings(dir.filePath("music.ini"), missing, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(missing[0].Color, 7u);
}

TEST(ColorText, SettingsTextUtf8ElseCp1251)
{
    EXPECT_EQ(DecodeSettingsText(QStringLiteral("Печень").toUtf8()), QStringLiteral("Печень"));
    EXPECT_EQ(DecodeSettingsText(ToCp1251(QStringLiteral("Печень"))), QStringLiteral("Печень"));
}

// A settings file past a few MB is refused unread, whoever reads it.
TEST(ColorText, SettingsFilesPastTheBoundAreTooLarge)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("PHPServer.ini");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("Atlas1=(1,2,3)\r\n");
    ASSERT_TRUE(f.resize(kMaxSettingsFileSize)); // sparse: no disk is spent
    f.close();
    QStringList lines;
    ASSERT_TRUE(ReadSettingsLines(file, lines));
    EXPECT_EQ(NameValueOf(lines, u"Atlas1"), "(1,2,3)");

    ASSERT_TRUE(QFile::resize(file, kMaxSettingsFileSize + 1));
    QString error;
    EXPECT_FALSE(ReadSettingsLines(file, lines, &error));
    EXPECT_TRUE(lines.isEmpty());
    EXPECT_TRUE(error.contains(QStringLiteral("слишком велик"))) << error.toStdString();
    std::vector<TColorSetting> s = {{"Atlas1", 7}};
    EXPECT_FALSE(ReadColorSettings(file, s, &error));
    EXPECT_EQ(s[0].Color, 7u);
    QByteArray bytes;
    EXPECT_FALSE(ReadSettingsFile(file, bytes, &error));
    EXPECT_TRUE(bytes.isEmpty());
    EXPECT_TRUE(ReadRegularFile(file, bytes)); // other files keep the larger bound
}
