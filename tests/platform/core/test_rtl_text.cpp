#include "platform/core/RtlText.h"

#include "common/Requirements.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace pulvex;

TEST(RtlText, TrimRemovesEverythingUpToSpace)
{
    EXPECT_EQ(Trim(QString::fromUtf16(u"\t\x01 ab c\r\n\x1f")), "ab c");
    EXPECT_EQ(Trim(QString::fromUtf16(u"\u00a0x\u00a0")), QString::fromUtf16(u"\u00a0x\u00a0"));
    EXPECT_EQ(TrimLeft("  a "), "a ");
    EXPECT_EQ(TrimRight("  a "), "  a");
}

TEST(RtlText, AsciiAndUnicodeFoldingStayApart)
{
    EXPECT_TRUE(SameText("Student0001", "sTUDENT0001"));
    EXPECT_FALSE(SameText(QString::fromUtf8("Анна"), QString::fromUtf8("АННА")));
    EXPECT_TRUE(AnsiSameText(QString::fromUtf8("Анна"), QString::fromUtf8("АННА")));
    EXPECT_LT(CompareText("abc", "ABD"), 0);
    EXPECT_GT(CompareText("b", "A"), 0);
    EXPECT_LT(CompareText("ab", "ABC"), 0);
    // '_' sits between upper and lower case letters: ASCII folding lowers first.
    EXPECT_GT(CompareText("a", "_"), 0);
}

TEST(RtlText, CopyIsOneBasedAndClamped)
{
    EXPECT_EQ(Copy("abcdef", 2, 3), "bcd");
    EXPECT_EQ(Copy("abcdef", 0, 2), "ab");
    EXPECT_EQ(Copy("abcdef", 5, 100), "ef");
    EXPECT_EQ(Copy("abcdef", 7, 1), "");
    EXPECT_EQ(Copy("abcdef", 2, -1), "");
    EXPECT_EQ(Pos("cd", "abcdef"), 3);
    EXPECT_EQ(Pos("x", "abc"), 0);
}

TEST(RtlText, ReplaceAllNoCase)
{
    EXPECT_EQ(ReplaceAllNoCase("$name$ and $NAME$", "$Name$", "Ann"), "Ann and Ann");
    EXPECT_EQ(ReplaceAllNoCase("abc", "", "x"), "abc");
}

TEST(RtlText, StrToIntDef)
{
    struct Row { const char* text; int expected; } rows[] = {
        {"12", 12}, {" -7 ", -7}, {"+3", 3}, {"$1F", 31}, {"0x10", 16}, {"", 99},
        {"1.5", 99}, {"12a", 99}, {"2147483647", 2147483647}, {"2147483648", 99},
        {"-2147483648", -2147483647 - 1}, {"-", 99}};
    for (const auto& r : rows)
        EXPECT_EQ(StrToIntDef(r.text, 99), r.expected) << r.text;
}

TEST(RtlText, RoundHalfEvenAndTrunc)
{
    struct Row { double x; int64_t expected; } rows[] = {
        {2.5, 2}, {3.5, 4}, {-2.5, -2}, {-3.5, -4}, {0.49, 0}, {1.51, 2}, {-0.5, 0}, {7.0, 7}};
    for (const auto& r : rows)
        EXPECT_EQ(RoundHalfEven(r.x), r.expected) << r.x;
    EXPECT_EQ(Trunc(-2.7), -2);
    EXPECT_EQ(Trunc(2.7), 2);
}

TEST(RtlText, RoundingADamagedValueIsDefined)
{
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    const double inf = std::numeric_limits<double>::infinity();
    struct Row { double x; int64_t expected; } rows[] = {
        {std::nan(""), 0}, {inf, kMax}, {-inf, kMin}, {1e300, kMax}, {-1e300, kMin},
        {9223372036854775808.0, kMax}, {-9223372036854775808.0, kMin},
        {4503599627370497.0, 4503599627370497}, {double(3.4e38f), kMax}};
    for (const auto& r : rows) {
        EXPECT_EQ(RoundHalfEven(r.x), r.expected) << r.x;
        EXPECT_EQ(Trunc(r.x), r.expected) << r.x;
    }
}

namespace {

class LocaleFreeNumbers : public test::UnderEachNumberLocale {};

INSTANTIATE_TEST_SUITE_P(Locales, LocaleFreeNumbers, testing::ValuesIn(test::NumberLocales));

} // namespace

TEST_P(LocaleFreeNumbers, FormatFixedRoundsDecimalTiesAwayFromZero)
{
    struct Row { double x; int dec; const char* expected; } rows[] = {
        {801.25, 1, "801.3"}, {-801.25, 1, "-801.3"}, {0.5, 0, "1"}, {2.5, 0, "3"},
        {1.0, 3, "1.000"}, {12.34, 1, "12.3"}, {0.0005, 3, "0.001"}, {9.96, 1, "10.0"},
        {0.0, 2, "0.00"}, {-0.001, 1, "0.0"}, {123456.0, 0, "123456"}, {1e-9, 3, "0.000"},
        {double(0.15f), 1, "0.2"}, {1234567.891, 2, "1234567.89"}};
    for (const auto& r : rows)
        EXPECT_EQ(FormatFixed(r.x, r.dec), r.expected) << r.x;
    int exp10 = 0;
    EXPECT_EQ(SignificantDigits(-1234.5, 3, exp10), "123");
    EXPECT_EQ(exp10, 3);
    EXPECT_EQ(SignificantDigits(0.00066, 2, exp10), "66");
    EXPECT_EQ(exp10, -4);
}

TEST(RtlText, DatePatterns)
{
    const QDateTime t(QDate(2024, 3, 7), QTime(9, 5, 4, 12));
    EXPECT_EQ(FormatDateTimeText("dd-mm-yyyy hh:nn:ss", t), "07-03-2024 09:05:04");
    EXPECT_EQ(FormatDateTimeText("yyyy-mm-dd-hh-nn-ss", t), "2024-03-07-09-05-04");
    EXPECT_EQ(FormatDateTimeText("yyyymmddhhnnss", t), "20240307090504");
    EXPECT_EQ(FormatDateTimeText("nn:ss.zzz", t), "05:04.012");
    EXPECT_EQ(ParseDateTimeText("dd-mm-yyyy hh:nn:ss", "07-03-2024 09:05:04"), t.addMSecs(-12));
    EXPECT_EQ(ParseDateTimeText("yyyymmddhhnnss", "20240307090504"), t.addMSecs(-12));
    EXPECT_FALSE(ParseDateTimeText("dd-mm-yyyy hh:nn:ss", "7-03-2024 09:05:04").isValid());
    EXPECT_FALSE(ParseDateTimeText("dd-mm-yyyy hh:nn:ss", "31-02-2024 09:05:04").isValid());
    EXPECT_FALSE(ParseDateTimeText("yyyymmddhhnnss", "2024030709050").isValid());
}
