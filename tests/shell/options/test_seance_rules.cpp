
#include "shell/options/SeanceRules.h"

#include "shell/Errors.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace pulvex;

TEST(SeanceRules, SessionPrefixesAndButtonPictures)
{
    EXPECT_EQ(SessionPrefix(0), "");
    EXPECT_EQ(SessionPrefix(1), "2_");
    EXPECT_EQ(SessionPrefix(5), "6_");
    struct Case {
        int dataType, tag, image;
    };
    const Case cases[] = {{0, 0, 15}, {0, 3, 15}, {1, 0, 15}, {1, 1, 16},
                          {1, 5, 16}, {2, 0, 14}, {2, 4, 14}, {7, 0, 14}};
    for (const Case& c : cases)
        EXPECT_EQ(SessionButtonImage(c.dataType, c.tag), c.image) << c.dataType << " " << c.tag;
}

TEST(SeanceRules, QuestionNearANodeStaysOnTheScreen)
{
    const QRect client(0, 0, 200, 400);
    const QSize screen(800, 600);
    // Inside everything: the corner itself, moved to the screen.
    EXPECT_EQ(NearNodeBoxPosition({50, 36}, client, {100, 100}, screen), QPoint(150, 136));
    // Text longer than the tree and a node below its bottom edge.
    EXPECT_EQ(NearNodeBoxPosition({900, 700}, client, {0, 0}, screen), QPoint(199, 399));
    // Near the lower right of a small screen: at most width - 300, height - 170.
    EXPECT_EQ(NearNodeBoxPosition({190, 390}, client, {600, 300}, screen), QPoint(500, 430));
    // Above the client area and left of the screen.
    EXPECT_EQ(NearNodeBoxPosition({10, -20}, client, {-50, 0}, screen), QPoint(0, 0));
}

TEST(SeanceRules, AnthropometryListsMissingAndUnusableValuesInCardOrder)
{
    TAnthropometry a{" 180 ", "", "x1", "", "48", "-1", "W"};
    EXPECT_EQ(AnthropometryCheck(a), "\r\nНе введено значение размаха рук"
                                     "\r\nНеверное значение расстояния между глаз: \"x1\""
                                     "\r\nНеверное значение веса: \"-1\"");
    // A man is asked for the shoulder width instead of the clothing size.
    TAnthropometry m{"180", "170", "62", "", "", "80", "M"};
    EXPECT_EQ(AnthropometryCheck(m), "\r\nНе введено значение ширины плеч");
    m.ShoulderWidth = "45";
    EXPECT_EQ(AnthropometryCheck(m), "");
}

TEST(SeanceRules, PastedLinesSplitAtAnyBreak)
{
    EXPECT_EQ(SplitPastedLines("SEX=W\r\nAge=41\nX=1\r"), (QStringList{"SEX=W", "Age=41", "X=1"}));
    EXPECT_EQ(SplitPastedLines(""), QStringList());
}
