// Zone values, classes, colours, picture set, layout and fading of the atlas.
#include "review/atlas/AtlasZones.h"

#include "acquisition/analysis/RRData.h"
#include "review/analysis/FrequencyDisplay.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace pulvex;

namespace {

// Builds (frequency in Hz, power) points in the form CalcMeridians takes.
std::vector<QPointF> Points(std::initializer_list<std::pair<double, double>> xy)
{
    std::vector<QPointF> p;
    for (const auto& [x, y] : xy)
        p.emplace_back(x, y);
    return p;
}

} // namespace

TEST(AtlasZones, VLFWorkedByHand)
{
    // (0.01, 0.02) straddles zones 1 and 2; (0.03, 0.04) zones 7 and 8.
    const TMeridians m =
        CalcMeridians(Points({{0, 1}, {0.01, 1}, {0.02, 3}, {0.03, 1}, {0.04, 1}, {0.05, 1}}));
    // Zones 1, 2, 7 and 8 are VLF's four parts and add up to 100: 24.12 + 43.42 + 16.23 + 16.23 =
    // 100.00.
    EXPECT_NEAR(m[0], 24.12, 0.005);
    EXPECT_NEAR(m[1], 43.42, 0.005);
    EXPECT_NEAR(m[6], 16.23, 0.005);
    EXPECT_NEAR(m[7], 16.23, 0.005);
    // (0.04, 0.05) lies in LF's first quarter only; HF has no power.
    EXPECT_FLOAT_EQ(m[4], 100);
    // A band with no power gives 0 in each of its zones, not a division by zero.
    for (int zone : {6, 11, 12, 3, 4, 9, 10})
        EXPECT_FLOAT_EQ(m[size_t(zone - 1)], 0) << zone;
}

TEST(AtlasZones, BandsSumToHundredOnTheChartsPoints)
{
    // The spectrum points as the chart makes them from a flat spectrum.
    TRRIndices ind{};
    // 500 bins of 0.001 Hz cover 0 to 0.5 Hz at flat power 100. This gives every zone of every
    // band 25.
    ind.SpectrumStep = 0.001f;
    ind.SpectrumCount = 500;
    for (int b = 0; b < ind.SpectrumCount; ++b)
        ind.SpectrumBins[size_t(b)] = 100;
    const TMeridians m = CalcMeridians(MakeSpectrum(ind).Points);
    for (const auto& zones :
         {std::array{1, 2, 7, 8}, std::array{5, 6, 11, 12}, std::array{3, 4, 9, 10}}) {
        float sum = 0;
        for (int z : zones) {
            EXPECT_NEAR(m[size_t(z - 1)], 25, 0.01) << z;
            sum += m[size_t(z - 1)];
        }
        EXPECT_NEAR(sum, 100, 0.01);
    }
    // No points gives all twelve zones 0.
    EXPECT_EQ(CalcMeridians({}), TMeridians{});
}

TEST(AtlasZones, ClassesAtTheirBounds)
{
    const TMeridianZones z = MakeMeridianZones();
    // MakeMeridianZones gives five ranges, but AtlasClassOf below yields only three classes.
    const float bounds[][2] = {{0, 10}, {10, 25}, {25, 50}, {50, 80}, {80, 100}};
    for (size_t i = 0; i < z.size(); ++i) {
        EXPECT_EQ(z[i].Min, bounds[i][0]);
        EXPECT_EQ(z[i].Max, bounds[i][1]);
    }
    const TAtlasColors colors;
    struct Case {
        float value;
        TAtlasClass cls;
        const char* suffix;
        uint32_t panel;
    } cases[] = {
        {0, TAtlasClass::Low, "Y", 0x0080FFFF},     {9.999f, TAtlasClass::Low, "Y", 0x0080FFFF},
        {10, TAtlasClass::Middle, "N", 0x0080FF80}, {79.99f, TAtlasClass::Middle, "N", 0x0080FF80},
        {80, TAtlasClass::High, "R", 0x008080FF},   {100, TAtlasClass::High, "R", 0x008080FF},
    };
    // Each class's lower bound is inclusive: 10 is already Middle and 80 is already High. Low's
    // panel colour equals the default Atlas1 value, and Middle's equals the default Atlas3 value.
    for (const Case& c : cases) {
        EXPECT_EQ(AtlasClassOf(c.value, z), c.cls) << c.value;
        EXPECT_EQ(AtlasOverlaySuffix(c.cls), QLatin1String(c.suffix)) << c.value;
        EXPECT_EQ(AtlasPanelColor(c.cls, colors), c.panel) << c.value;
    }
}

TEST(AtlasZones, PictureSetFromAgeAndSex)
{
    struct Case {
        const char* age;
        const char* sex;
        const char* set;
    } cases[] = {
        {"16", "M", "Child"}, {"16", "W", "Child"}, {"16", "", "Child"},   {"0", "W", "Child"},
        {"17", "M", "Man"},   {"17", "W", "Woman"}, {"17", "", "Man"},     {"", "W", "Woman"},
        {"", "", "Man"},      {"abc", "M", "Man"},  {"abc", "W", "Woman"}, {"-3", "M", "Child"},
    };
    // Ages of 16 or less, negatives included, pick Child whatever the sex. An empty or non-numeric
    // age counts as adult. Any sex other than "W" picks Man.
    for (const Case& c : cases)
        EXPECT_EQ(AtlasSetFor(QString::fromUtf8(c.sex), QString::fromUtf8(c.age)),
                  QLatin1String(c.set))
            << c.age << "/" << c.sex;
}

TEST(AtlasZones, OpacityRunsUpAndDown)
{
    TAtlasFade f;
    // Alpha starts at 0 and climbs by 11 to 99, then stops at 100. It falls by 11 from 89 to 1,
    // stops at 0, and climbs again to 11.
    std::vector<int> seen = {f.Alpha};
    for (int i = 0; i < 21; ++i) {
        f = NextAtlasFade(f);
        seen.push_back(f.Alpha);
    }
    const std::vector<int> expected = {0,  11, 22, 33, 44, 55, 66, 77, 88, 99, 100,
                                       89, 78, 67, 56, 45, 34, 23, 12, 1,  0,  11};
    EXPECT_EQ(seen, expected);
}

TEST(AtlasZones, LayoutKeepsThePicturesAspect)
{
    // The list's right edge (8 + 300) plus an 8-pixel gap puts the picture's left at 316.
    const QRect list(8, 8, 300, 0);
    const QSize picture(400, 800); // aspect 0.5
    // Wide tab: the height rules. c = 1200 - 316 - 8 = 876, d = 800 - 16 = 784.
    TAtlasLayout l = AtlasLayout({1200, 800}, list, 400, 300, picture);
    EXPECT_EQ(l.Picture, QRect(316 + (876 - 392) / 2, 8, 392, 784));
    // The list height of 400 fits within the 784 available, so it is not shortened.
    EXPECT_EQ(l.ListHeight, 400); // the panels fit
    // Narrow tab: c = 500 - 316 - 8 = 176 < d x 0.5: width 176, height 352, centred.
    l = AtlasLayout({500, 800}, list, 400, 300, picture);
    EXPECT_EQ(l.Picture, QRect(316, 8 + (784 - 352) / 2, 176, 352));
    // A low tab shortens the list, never below 20.
    EXPECT_EQ(AtlasLayout({700, 200}, list, 400, 300, picture).ListHeight, 184);
    l = AtlasLayout({10, 10}, list, 400, 300, picture);
    // At 10x10 the list is held at its floor of 20.
    EXPECT_EQ(l.ListHeight, 20);
    EXPECT_EQ(l.Picture.height(), 1); // the area never shrinks below one pixel
}

TEST(AtlasZones, ColorsFromMoptions)
{
    QTemporaryDir dir;
    const QString appDir = dir.path() + '/';
    TAtlasColors c;
    c.Atlas1 = 1;
    QString error;
    // A missing file counts as success and resets every colour to its default, overwriting the 1
    // set above.
    ASSERT_TRUE(LoadAtlasColors(appDir, c, &error)); // no file: defaults
    EXPECT_EQ(c.Atlas1, 0x0080FFFFu);
    QFile f(appDir + "moptions.ini");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("Atlas2=(255, 200, 0)\nAtlas3=(1,x)\n");
    f.close();
    ASSERT_TRUE(LoadAtlasColors(appDir, c, &error));
    EXPECT_EQ(c.Atlas1, 0x0080FFFFu);
    EXPECT_EQ(c.Atlas2, 0x0000C8FFu);
    // "(255, 200, 0)" is read as red, green, blue and stored as BGR, 0x0000C8FF. The malformed
    // "(1,x)" leaves Atlas3 at its default, and Atlas1, which is not in the file, also keeps its
    // default.
    EXPECT_EQ(c.Atlas3, 0x0080FF80u);
}
