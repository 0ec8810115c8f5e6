#include "sessions/SesDurationRules.h"
#include "sessions/TrainingCommon.h"

#include <gtest/gtest.h>

using namespace pulvex;

TEST(TrainingCommon, FormatMinSecRoundsHalvesToEven)
{
    const struct {
        float x;
        const char* text;
    } cases[] = {{0, "0:00"},    {300, "5:00"},  {59.5f, "1:00"}, {61, "1:01"},
                 {2.5f, "0:02"}, {3.5f, "0:04"}, {599, "9:59"},   {0.5f, "0:00"}};
    for (const auto& c : cases)
        EXPECT_EQ(FormatMinSec(c.x), QString::fromUtf8(c.text)) << c.x;
}

TEST(TrainingCommon, FormatRRPulse)
{
    EXPECT_EQ(FormatRRPulse(0), " ");
    EXPECT_EQ(FormatRRPulse(-1), " ");
    EXPECT_EQ(FormatRRPulse(1.0f), QString::fromUtf8("(RR = 1000 мс; Пульс = 60 уд./мин.)"));
    EXPECT_EQ(FormatRRPulse(0.8f), QString::fromUtf8("(RR = 800 мс; Пульс = 75 уд./мин.)"));
}

TEST(TrainingCommon, SessionCaption)
{
    EXPECT_EQ(FormatSessionCaption(3), QString::fromUtf8("Сессия 3 из 6 - тренинг"));
    EXPECT_EQ(FormatSessionCaption(1), QString::fromUtf8("Сессия 1 из 6 - тренинг"));
}

namespace {

QList<float> Ramp(int n)
{
    QList<float> v;
    for (int i = n; i >= 1; --i) // unsorted on purpose
        v.append(float(i));
    return v;
}

float MeanOf(int from, int to) // of the values from..to (1-based ramp)
{
    return float(from + to) / 2;
}

} // namespace

TEST(TrainingCommon, TrimmedMeanDropsFivePercentEachSide)
{
    QList<float> empty;
    EXPECT_EQ(TrimmedMeanRR(empty), 0);
    QList<float> one{0.8f};
    EXPECT_FLOAT_EQ(TrimmedMeanRR(one), 0.8f);
    QList<float> three{0.6f, 0.9f, 0.8f};
    EXPECT_NEAR(TrimmedMeanRR(three), 0.7666667f, 1e-6);

    // Items lo..hi of the sorted list: n = 10 all, 20 -> 1..18, 30 -> 2..27, 40 -> 2..37.
    const struct {
        int n, lo, hi;
    } cases[] = {{10, 0, 9}, {20, 1, 18}, {30, 2, 27}, {40, 2, 37}};
    for (const auto& c : cases) {
        QList<float> v = Ramp(c.n);
        EXPECT_FLOAT_EQ(TrimmedMeanRR(v), MeanOf(c.lo + 1, c.hi + 1)) << c.n;
    }
}

TEST(SesDurationRules, ListItems)
{
    EXPECT_EQ(SesDurationLevel(0), 0.25f);
    EXPECT_EQ(SesDurationLevel(1), 0.5f);
    EXPECT_EQ(SesDurationLevel(2), 1.0f);
    EXPECT_EQ(SesDurationLevel(3), 1.25f);
    EXPECT_EQ(SesDurationLevel(-1), 0.25f);
    EXPECT_EQ(SesDurationTime(0), "03:00");
    EXPECT_EQ(SesDurationTime(1), "05:00");
    EXPECT_EQ(SesDurationTime(2), "07:00");
    EXPECT_EQ(SesDurationTime(7), "03:00");
}

TEST(SesDurationRules, MonitoringEditHeldAtFiftyNine)
{
    EXPECT_EQ(ClampMonitoringDurationText("75:80"), "55:50");
    EXPECT_EQ(ClampMonitoringDurationText(" 3: 7"), "03:07");
    EXPECT_EQ(ClampMonitoringDurationText("59:59"), "59:59");
    EXPECT_EQ(ClampMonitoringDurationText(""), "00:00");
}
