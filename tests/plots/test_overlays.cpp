#include "plots/PlotOverlays.h"

#include <gtest/gtest.h>

using namespace pulvex;

namespace {
std::vector<PlotMarker> At(std::initializer_list<double> times)
{
    std::vector<PlotMarker> v;
    for (double t : times) {
        PlotMarker m;
        m.time = t;
        v.push_back(m);
    }
    return v;
}
} // namespace

// 10 s over 1000 px starting at pixel 50: 100 px per second.
TEST(MarkerHitTest, NearestWithinTolerance)
{
    const AxisMap x{0, 10, 50, 1050};
    const std::vector<PlotMarker> m = At({1.0, 1.05, 2.0, 5.0});
    struct Case {
        double px, tol;
        int want;
    };
    const Case cases[] = {
        {150, 3, 0},     // on marker 0
        {152, 3, 0},     // 2 px off
        {153, 3, 1},     // nearer to marker 1 (155)
        {253, 3, 2},     // exactly the tolerance counts
        {158.5, 3, -1},  // 3.5 px from 155
        {250, 3, 2},
        {400, 3, -1},
        {0, 3, -1},      // left of the plot
        {550, 0.1, 3},
    };
    for (bool sorted : {true, false})
        for (const Case& c : cases)
            EXPECT_EQ(NearestMarker(m, sorted, x, c.px, c.tol), c.want) << c.px << " sorted " << sorted;
    EXPECT_EQ(NearestMarker({}, true, x, 150, 3), -1);
}

TEST(MarkerHitTest, IntervalUnderPixel)
{
    const AxisMap x{0, 10, 50, 1050};
    const std::vector<PlotMarker> m = At({1.0, 2.0, 5.0});
    EXPECT_EQ(MarkerIntervalAt(m, true, x, 149), -1);
    EXPECT_EQ(MarkerIntervalAt(m, true, x, 150), 0);
    EXPECT_EQ(MarkerIntervalAt(m, true, x, 200), 0);
    EXPECT_EQ(MarkerIntervalAt(m, true, x, 250), 0); // a shared edge belongs to the first
    EXPECT_EQ(MarkerIntervalAt(m, true, x, 251), 1);
    EXPECT_EQ(MarkerIntervalAt(m, false, x, 400), 1);
    EXPECT_EQ(MarkerIntervalAt(m, true, x, 551), -1);
    EXPECT_EQ(MarkerIntervalAt(At({3.0}), true, x, 350), -1);
}

TEST(AxisMap, InvertedValueAxis)
{
    // Bottom value 300 above top value -300: the axis is drawn upside down.
    const AxisMap y{300, -300, 400, 0};
    EXPECT_DOUBLE_EQ(y.toPixel(300), 400);
    EXPECT_DOUBLE_EQ(y.toPixel(-300), 0);
    EXPECT_DOUBLE_EQ(y.fromPixel(100), -150);
}
