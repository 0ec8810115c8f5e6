#include "platform/core/Colors.h"
#include "platform/core/Cp1251.h"
#include "platform/core/ResourcePath.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace pulvex;

TEST(Cp1251, KnownCharactersBothWays)
{
    const QString text = QString::fromUtf8("Новый ёЁ №€—…ґЇ abc");
    const QByteArray bytes = ToCp1251(text);
    EXPECT_EQ(bytes, QByteArray("\xCD\xEE\xE2\xFB\xE9 \xB8\xA8 \xB9\x88\x97\x85\xB4\xAF abc"));
    EXPECT_EQ(FromCp1251(bytes), text);
}

TEST(Cp1251, EveryByteRoundTripsAndForeignCharactersBecomeQuestionMarks)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    EXPECT_EQ(ToCp1251(FromCp1251(all)), all);
    EXPECT_EQ(ToCp1251(QString::fromUtf8("ä中😀")), QByteArray("???"));
}

TEST(Colors, TwoEncodingsNeverMix)
{
    EXPECT_EQ(ColorFromBGR(0x0000FF), QColor(255, 0, 0));
    EXPECT_EQ(ColorToBGR(QColor(0, 128, 255)), 0xFF8000u);
    EXPECT_EQ(ColorFromARGB(0x80FF0000), QColor(255, 0, 0, 128));
    EXPECT_EQ(ColorToARGB(QColor(1, 2, 3, 4)), 0x04010203u);
    EXPECT_EQ(ColorFromSettingsText("(10,20,30)", Qt::black), QColor(10, 20, 30));
    EXPECT_EQ(ColorFromSettingsText("(10,20)", Qt::black), QColor(Qt::black));
    EXPECT_EQ(ColorFromSettingsText("(10,20,300)", Qt::black), QColor(Qt::black));
    EXPECT_EQ(ColorToSettingsText(QColor(1, 2, 3)), "(1,2,3)");
}

TEST(ResourcePath, FindsSuppliedFilesWithoutRegardToCase)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath("Pics/Roses");
    QFile f(dir.path() + "/Pics/Roses/R01.png");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_EQ(FindPathNoCase(dir.path(), "pics/roses/r01.PNG"), dir.path() + "/Pics/Roses/R01.png");
    EXPECT_EQ(FindPathNoCase(dir.path(), "Pics/Roses/R01.png"), dir.path() + "/Pics/Roses/R01.png");
    EXPECT_TRUE(FindPathNoCase(dir.path(), "pics/r02.png").isEmpty());
}
