#include "plots/AxisText.h"

#include <gtest/gtest.h>

using namespace pulvex;

TEST(AxisText, TimeTexts)
{
    struct Case {
        double seconds;
        TimeTextStyle style;
        const char* text;
    };
    const Case cases[] = {
        {0, TimeTextStyle::MinSec, "00:00"},
        {5, TimeTextStyle::MinSec, "00:05"},
        {4.9999999, TimeTextStyle::MinSec, "00:05"},
        {65.25, TimeTextStyle::MinSec, "01:05"},
        {65.25, TimeTextStyle::MinSecMs, "01:05.250"},
        {0.0004, TimeTextStyle::MinSecMs, "00:00.000"},
        {59.9996, TimeTextStyle::MinSecMs, "01:00.000"},
        {3599, TimeTextStyle::MinSec, "59:59"},
        {3700, TimeTextStyle::MinSec, "61:40"}, // no wrap at the hour
        {3700, TimeTextStyle::HourMinSec, "1:01:40"},
        {86399.5, TimeTextStyle::HourMinSecMs, "23:59:59.500"},
        {-2.5, TimeTextStyle::MinSecMs, "-00:02.500"},
        {-0.0001, TimeTextStyle::MinSecMs, "00:00.000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatTimeText(c.seconds, c.style), QString::fromLatin1(c.text)) << c.seconds;
}

TEST(AxisText, StyleFollowsStepAndLength)
{
    EXPECT_EQ(TimeStyleFor(1, 59 * 60), TimeTextStyle::MinSec);
    EXPECT_EQ(TimeStyleFor(0.5, 10), TimeTextStyle::MinSecMs);
    EXPECT_EQ(TimeStyleFor(600, 65 * 60), TimeTextStyle::HourMinSec);
    EXPECT_EQ(TimeStyleFor(0.1, 7200), TimeTextStyle::HourMinSecMs);
}

TEST(AxisText, NiceSteps)
{
    EXPECT_DOUBLE_EQ(NiceTimeStep(10, 1000, 80), 1.0);    // 10 s over 1000 px
    EXPECT_DOUBLE_EQ(NiceTimeStep(0.125, 1000, 80), 0.01);
    EXPECT_DOUBLE_EQ(NiceTimeStep(86400, 1000, 80), 7200); // a day: two-hour ticks
    EXPECT_DOUBLE_EQ(NiceTimeStep(30 * 86400, 100, 80), 24 * 86400);
    EXPECT_DOUBLE_EQ(NiceNumberStep(1600, 400, 28), 200);
    EXPECT_DOUBLE_EQ(NiceNumberStep(1, 400, 28), 0.1);
}

TEST(AxisText, Numbers)
{
    EXPECT_EQ(FormatAxisNumber(800, 200, ','), "800");
    EXPECT_EQ(FormatAxisNumber(0.5, 0.5, ','), "0,5");
    EXPECT_EQ(FormatAxisNumber(0.30000000004, 0.1, '.'), "0.3");
    EXPECT_EQ(FormatAxisNumber(-1e-13, 0.1, ','), "0,0");
    EXPECT_EQ(FormatAxisNumber(1.25, 0.25, ','), "1,25");
}
