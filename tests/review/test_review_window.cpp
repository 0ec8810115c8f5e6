// The signal chart's time window and scales, and the tabs shown.
#include "review/SignalWindow.h"
#include "review/ViewTabs.h"

#include <gtest/gtest.h>

using namespace pulvex;

TEST(SignalWindow, ZoomInHalvesDownToAnEighthOfASecond)
{
    double t = kInitialTimeInterval;
    const double expected[] = {5, 2.5, 1.25, 0.625, 0.3125, 0.15625, 0.125, 0.125};
    for (double e : expected) {
        t = ZoomInInterval(t);
        EXPECT_NEAR(t * kSecondsPerDay, e, 1e-9);
    }
    EXPECT_NEAR(ZoomOutInterval(ZoomOutInterval(kInitialTimeInterval)) * kSecondsPerDay, 40, 1e-9);
}

TEST(SignalWindow, ScrollStepsMoveByATenthOrAWholeWindow)
{
    // 100 s recording over 100000 units, 10 s window: 10000 units per window.
    const double last = 100 / kSecondsPerDay, window = 10 / kSecondsPerDay;
    struct Case {
        TScrollCode code;
        int proposed;
        int expected;
    } cases[] = {
        {TScrollCode::LineDown, 501, 1501},    {TScrollCode::LineUp, 499, 0},
        {TScrollCode::PageDown, 50001, 60001}, {TScrollCode::PageDown, 95001, 100000},
        {TScrollCode::PageUp, 4999, 0},        {TScrollCode::Other, 777, 777},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScrollPositionFor(c.code, c.proposed, 100000, window, last), c.expected)
            << int(c.code) << " from " << c.proposed;
    EXPECT_EQ(ScrollPositionFor(TScrollCode::LineDown, 5, 100000, window, 0), 5);
    // Ties go to the even neighbour: 0.5 units per line.
    EXPECT_EQ(ScrollPositionFor(TScrollCode::LineDown, 2, 100, 0.05, 1), 2);
    EXPECT_EQ(ScrollPositionFor(TScrollCode::LineDown, 3, 100, 0.05, 1), 4);
}

TEST(SignalWindow, PanelTimeShowsHoursFromOneHourOn)
{
    EXPECT_EQ(PanelTimeText(90.5 / kSecondsPerDay, 59 * 60 / kSecondsPerDay),
              QStringLiteral("01:30.500 / 59:00.000"));
    EXPECT_EQ(PanelTimeText(90.5 / kSecondsPerDay, 65 * 60 / kSecondsPerDay),
              QStringLiteral("0:01:30.500 / 1:05:00.000"));
    // A day-long recording does not wrap at 24 hours.
    EXPECT_EQ(PanelTimeText(0, 1.0), QStringLiteral("0:00:00.000 / 24:00:00.000"));
}

TEST(SignalWindow, BeatPositionAndWindowStartAgree)
{
    const double last = 600 / kSecondsPerDay;
    const int pos = PositionForBeat(123456, 300000, last);
    EXPECT_NEAR(pos, 61728, 1);
    EXPECT_NEAR(WindowStartFor(pos, 300000, last) * kSecondsPerDay, 123.456, 0.002);
    EXPECT_EQ(PositionForBeat(1000, 300000, 0), -1);
}

TEST(SignalWindow, AmplitudeAxis)
{
    const TAxisRange same = SetupAxisRange(500, 500);
    EXPECT_DOUBLE_EQ(same.Bottom, 500);
    EXPECT_DOUBLE_EQ(same.Top, 500.1);
    const TAxisRange inverted = SetupAxisRange(300, -300);
    EXPECT_GT(inverted.Bottom, inverted.Top); // drawn upside down from -300 to 300
    EXPECT_DOUBLE_EQ(inverted.Top, -300);
}

TEST(ViewTabs, ByVariantAndSession)
{
    const QString main = QStringLiteral("/db/DATA/Student0001_A/Testblock2024-01-01-10-00-00/");
    for (bool online : {false, true}) {
        const TViewTabs m = TabsForSession(online, main);
        EXPECT_TRUE(m.Spectrum && m.Hist && m.Indexes);
        EXPECT_EQ(m.Statistics, online);
        EXPECT_EQ(m.Music, online);
        EXPECT_EQ(m.Atlas, online);
        for (const QString& id : {main + "3_", QString()}) {
            const TViewTabs s = TabsForSession(online, id);
            EXPECT_FALSE(s.Spectrum || s.Hist || s.Indexes || s.Statistics || s.Music || s.Atlas);
        }
        const TViewTabs c = TabsAtCreation(online);
        EXPECT_TRUE(c.Spectrum && c.Hist);
        EXPECT_EQ(c.Atlas, online);
    }
}
