#include "platform/core/SafeFormat.h"

#include "platform/core/RtlText.h"

#include "common/Requirements.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

using namespace pulvex;

namespace {

class SafeFormatNumbers : public test::UnderEachNumberLocale {};

INSTANTIATE_TEST_SUITE_P(Locales, SafeFormatNumbers, testing::ValuesIn(test::NumberLocales));

} // namespace

TEST_P(SafeFormatNumbers, RealDirectivesWriteADot)
{
    struct Row { const char* pattern; double x; const char* expected; } rows[] = {
        {"%.2f", 1.125, "1.13"}, {"%f", 801.25, "801.25"}, {"%.1n", 1234567.25, "1 234 567.3"},
        {"%.3e", 66.0, "6.60E+01"}, {"%e", -0.00125, "-1.25000000000000E-03"},
        {"%g", 0.1, "0.1"}, {"%.3g", 1234.5, "1.23E+03"}, {"%g", 1e-300, "1E-300"},
        {"%.2m", 12.5, "12.50"}, {"%g", HUGE_VAL, "INF"}};
    for (const auto& r : rows)
        EXPECT_EQ(SafeFormat(r.pattern, r.x), r.expected) << r.pattern << " " << r.x;
    EXPECT_EQ(SafeFormat("%.*e", 2000000000, 1.5), "1.50000000000000000E+00");
}

TEST(SafeFormat, Directives)
{
    EXPECT_EQ(SafeFormat("Device %d start error: %s", 0, QString("no reply")), "Device 0 start error: no reply");
    EXPECT_EQ(SafeFormat("%5d|%-5d|%.3d", 42, 42, 7), "   42|42   |007");
    EXPECT_EQ(SafeFormat("%x %.4x %X", 255, 10, 48879), "FF 000A BEEF");
    EXPECT_EQ(SafeFormat("%.2f %f", 1.125, 2.0), "1.13 2.00");
    EXPECT_EQ(SafeFormat("%.3s|%6s", QString("abcdef"), QString("ab")), "abc|    ab");
    EXPECT_EQ(SafeFormat("100%%"), "100%");
    EXPECT_EQ(SafeFormat("%1:s %0:s", QString("a"), QString("b")), "b a");
    EXPECT_EQ(SafeFormat("%*d", 4, 5), "   5");
}

TEST(SafeFormat, MismatchedPatternsNeverCrash)
{
    // Translators swap or drop directives; we keep going.
    EXPECT_EQ(SafeFormat("%d", QString("abc")), "abc");
    EXPECT_EQ(SafeFormat("%d", QString(" 12 ")), "12");
    EXPECT_EQ(SafeFormat("%s", 12), "12");
    EXPECT_EQ(SafeFormat("%s and %s", QString("one")), "one and %s");
    EXPECT_EQ(SafeFormat("%d", 2.7), "2");
    EXPECT_EQ(SafeFormat("%q %", 1), "%q %");
    EXPECT_EQ(SafeFormat("%99999999999d", 1).size(), 100000);
    // A "*" that takes an argument meant for something else.
    EXPECT_EQ(SafeFormat("%*d", 2000000000, 5).size(), 100000);
    EXPECT_EQ(SafeFormat("%.*d", 2000000000, 5).size(), 100000);
    EXPECT_EQ(SafeFormat("%.*e", 2000000000, 1.5), "1.50000000000000000E+00");
    EXPECT_TRUE(SafeFormat("%.70e", -1.5e300).endsWith("E+300"));
    // Numbers no integer directive can hold.
    EXPECT_EQ(SafeFormat("%d", std::numeric_limits<qlonglong>::min()), "-9223372036854775808");
    EXPECT_EQ(SafeFormat("%d|%x", 1e300, std::nan("")), FormatFixed(1e300, 2) + "|NAN");
    EXPECT_EQ(SafeFormat("%*d", 1e300, 5), "5");
    EXPECT_EQ(SafeFormat("%5:s", QString("a")), "%5:s");
}
