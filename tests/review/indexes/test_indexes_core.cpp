// The integral indexes without widgets: health score, categories, bar geometry,
// the stress scale's map, regions and the tab's text.
#include "review/indexes/IntIndexes.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace pulvex;

TEST(IntIndexes, HealthIndex)
{
    // In each row, height and weight are texts. The expected value is five times the sum of four
    // part scores of 1 to 5, so 100 is the best and 20 the worst. A result of -1 means a height or
    // weight out of range, and -2 means a text that is not a whole number.
    struct Case {
        const char *h, *w, *sex;
        double HR, TP, IN;
        int expected;
    } cases[] = {
        {"180", "75", "M", 65, 2000, 80, 100},
        {"170", "90", "M", 40, 100, 20, 20}, // every part scores 1
        // BMI 24.5: below the women's 27 (3), below the others' 25 (5).
        {"200", "98", "W", 65, 2000, 80, 90},
        {"200", "98", "M", 65, 2000, 80, 100},
        {"200", "98", "", 65, 2000, 80, 100},
        {"45", "75", "M", 65, 2000, 80, -1},
        {"180", "201", "M", 65, 2000, 80, -1},
        {"301", "75", "M", 65, 2000, 80, -1},
        {"180", "29", "M", 65, 2000, 80, -1},
        {"abc", "75", "M", 65, 2000, 80, -2},
        {"180", "", "M", 65, 2000, 80, -2},
        {"180", "75.5", "M", 65, 2000, 80, -2},
        // Threshold edges belong to the next band up.
        {"180", "75", "M", 50, 300, 30, 5 * (5 + 3 + 2 + 3)},
        {"180", "75", "M", 100, 7000, 1000, 5 * (5 + 1 + 1 + 1)},
    };
    // Each failing case names its height, weight, sex and heart rate.
    for (const Case& c : cases)
        EXPECT_EQ(CalcHealthIndex(c.h, c.w, c.sex, c.HR, c.TP, c.IN), c.expected)
            << c.h << "/" << c.w << " " << c.sex << " HR " << c.HR;
}

TEST(IntIndexes, CategoryEdges)
{
    // 1000 already belongs to the top stress category (7), and 30 opens category 2.
    EXPECT_EQ(StressCategory(1000), 7);
    EXPECT_EQ(StressCategory(999.9), 6);
    EXPECT_EQ(StressCategory(29.99), 1);
    EXPECT_EQ(StressCategory(30), 2);
    // Adaptation categories count downward: exactly 80 stays in category 2, and anything above 80
    // is category 1.
    EXPECT_EQ(AdaptationCategory(80), 2);
    EXPECT_EQ(AdaptationCategory(80.1), 1);
    EXPECT_EQ(AdaptationCategory(15), 5);
    EXPECT_EQ(HealthCategory(75), 1);
    EXPECT_EQ(HealthCategory(74.9), 2);
    // The negative error codes of the health index fall into the last category, 4.
    EXPECT_EQ(HealthCategory(-1), 4);
    EXPECT_EQ(AgingCategory(5), 2);
    // 0.7 still belongs to category 4, while 0.71 moves up to category 3.
    EXPECT_EQ(AgingCategory(0.7), 4);
    EXPECT_EQ(AgingCategory(0.71), 3);
}

TEST(IntIndexes, Paragraphs)
{
    TIndexTexts t;
    t.FmtHealth = "H %s";
    t.FmtStress = "S %s";
    t.FmtAdaptation = "A %s";
    t.FmtAging = "G %s";
    t.Health = QStringList{"h1", "h2", "h3", "h4"};
    t.Stress = QStringList{"s1", "s2", "s3", "s4", "s5", "s6", "s7"};
    t.Adaptation = QStringList{"a1", "a2", "a3", "a4", "a5"};
    t.Aging = QStringList{"g1", "g2", "g3", "g4"};
    t.NoBody = "no height and weight";

    // The result is four groups of three: a heading, the category text, and an empty line. Values
    // 60, 1000, 80 and 2.34 pick h2, s7, a2 and g2, and the ageing heading shows one decimal.
    const auto p = IntIndexesParagraphs(t, 60, 1000, 80, 2.34);
    ASSERT_EQ(p.size(), 12u);
    const char* expected[] = {"H 60", "h2", "", "S 1000", "s7", "",
                              "A 80", "a2", "", "G 2.3",  "g2", ""};
    for (size_t i = 0; i < p.size(); ++i) {
        EXPECT_EQ(p[i].Text, expected[i]) << i;
        // Only the first paragraph of each group is a heading.
        EXPECT_EQ(p[i].Heading, i % 3 == 0) << i;
    }
    // Ties go to the even neighbour; the ageing rate keeps a 3-character field.
    const auto ties = IntIndexesParagraphs(t, 62.5, 80.5, 81.5, 0.04);
    EXPECT_EQ(ties[0].Text, "H 62");
    EXPECT_EQ(ties[3].Text, "S 80");
    EXPECT_EQ(ties[6].Text, "A 82");
    EXPECT_EQ(ties[9].Text, "G 0.0");
    // Two integer digits give four characters, so the three-character field is a minimum width,
    // not a cut.
    EXPECT_EQ(AgingText(12.25), "12.3");

    // Without height and weight the text says so instead of "very low health".
    for (double missing : {-1.0, -2.0}) {
        const auto none = IntIndexesParagraphs(t, missing, 80, 40, 1);
        EXPECT_EQ(none[1].Text, "no height and weight");
        // The heading shows "!!!" in place of a number.
        EXPECT_EQ(none[0].Text, "H !!!");
    }

    // No language table: empty headings and texts, the layout stays.
    const auto empty = IntIndexesParagraphs(TIndexTexts{}, 60, 80, 40, 1);
    ASSERT_EQ(empty.size(), 12u);
    for (const auto& para : empty)
        EXPECT_TRUE(para.Text.isEmpty());
}

TEST(IntIndexes, HorizontalBarGeometry)
{
    TBarRects r;
    // The arguments are widget size, bar picture size, thumb picture size, the value 50 and the
    // range 0..100. The bar spans 353.2 pixels from x 23.4, so 50 lands on its centre: 23.4 +
    // 176.6 = 200. The 44.8-pixel thumb then starts at 200 - 22.4 = 177.6.
    ASSERT_TRUE(HBarRects(QSizeF(400, 60), QSizeF(40, 50), QSizeF(200, 20), 50, 0, 100, r));
    EXPECT_NEAR(r.Bar.x(), 23.4, 1e-9);
    EXPECT_NEAR(r.Bar.width(), 353.2, 1e-9);
    EXPECT_NEAR(r.Bar.y(), 18.36, 1e-9);
    EXPECT_NEAR(r.Bar.height(), 24, 1e-9);
    EXPECT_NEAR(r.Thumb.x(), 177.6, 1e-9);
    EXPECT_NEAR(r.Thumb.y(), 2, 1e-9);
    EXPECT_NEAR(r.Thumb.width(), 44.8, 1e-9);
    EXPECT_NEAR(r.Thumb.height(), 56, 1e-9);
    // HValueAtPos reverses the mapping: the thumb's centre at x 200 reads back as 50.
    EXPECT_NEAR(HValueAtPos(r.Bar, 177.6 + 22.4, 0, 100), 50, 1e-9);
    // Out of range: the marker stays at the nearer end.
    ASSERT_TRUE(HBarRects(QSizeF(400, 60), QSizeF(40, 50), QSizeF(200, 20), 150, 0, 100, r));
    EXPECT_NEAR(r.Thumb.center().x(), r.Bar.right(), 1e-9);
    // A picture without size: nothing computed.
    EXPECT_FALSE(HBarRects(QSizeF(400, 60), QSizeF(0, 0), QSizeF(200, 20), 50, 0, 100, r));
}

TEST(IntIndexes, StressScaleBothWays)
{
    // The bar's top is at y 10 and it is 300 high, so each third is 100 pixels.
    const QRectF bar(0, 10, 30, 300);
    const struct {
        double v, max, y;
    } cases[] = {
        {3000, 3000, 10}, {1000, 3000, 110}, {200, 3000, 210}, {0, 3000, 310},
        {1000, 1000, 10}, {200, 1000, 210},  {0, 1000, 310},   {600, 1000, 110},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(VPosOfValue(TVScale::Stress, bar, c.v, 0, c.max), c.y, 1e-9) << c.v;
        // VValueToPos is the same position cut to an integer.
        EXPECT_EQ(VValueToPos(TVScale::Stress, bar, c.v, 0, c.max), int(c.y)) << c.v;
        EXPECT_NEAR(VValueAtPos(TVScale::Stress, bar, c.y, 0, c.max), c.v, 1e-9) << c.v;
    }
    // A bar less than one pixel high maps every point to 0.
    EXPECT_EQ(VValueAtPos(TVScale::Stress, QRectF(0, 10, 30, 0.5), 10, 0, 1000), 0);
    EXPECT_EQ(StressMaximum(1000), 1000);
    // Any value above 1000 switches to the 3000 scale, which has one label more.
    EXPECT_EQ(StressMaximum(1000.5), 3000);
    EXPECT_EQ(StressLabels(1000).size(), 8u);
    ASSERT_EQ(StressLabels(3000).size(), 9u);
    EXPECT_EQ(StressLabels(3000).back().L, "3000");
}

TEST(IntIndexes, RegionsAtTheirBounds)
{
    std::vector<TRegionInfo> regions;
    for (const TRegionDef& d : RegionDefs(TIndexKind::Adaptation))
        regions.push_back({d.V1, d.V2, d.Color, QString()});
    // Regions hold values from V1 up to, but not including, V2. A value on a bound therefore
    // belongs to the region above it, and the bar's maximum belongs to none.
    EXPECT_EQ(RegionIndexOf(regions, 50), 1);  // 50..80, not 30..50
    EXPECT_EQ(RegionIndexOf(regions, 49.9), 2);
    EXPECT_EQ(RegionIndexOf(regions, 0), 4);
    EXPECT_EQ(RegionIndexOf(regions, 100), -1); // the bar's maximum
    EXPECT_EQ(RegionIndexOf(regions, -0.1), -1);
    const QRectF bar(10, 10, 100, 20);
    EXPECT_TRUE(InsideBar(bar, 10, 10));
    // Both edges of the bar count as inside; 110 is its right edge and 30 its bottom edge.
    EXPECT_TRUE(InsideBar(bar, 110, 30));
    EXPECT_FALSE(InsideBar(bar, 110.5, 20));
    // Every bar's regions tile its scale without gaps.
    for (TIndexKind k :
         {TIndexKind::Health, TIndexKind::Stress, TIndexKind::Adaptation, TIndexKind::Aging}) {
        auto defs = RegionDefs(k);
        // RegionDefs need not be in order, so they are sorted by lower bound before checking that
        // each starts where the previous one ends.
        std::sort(defs.begin(), defs.end(),
                  [](const TRegionDef& a, const TRegionDef& b) { return a.V1 < b.V1; });
        EXPECT_EQ(defs.front().V1, 0);
        for (size_t i = 1; i < defs.size(); ++i)
            EXPECT_EQ(defs[i].V1, defs[i - 1].V2);
    }
}
