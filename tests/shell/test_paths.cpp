#include "shell/Paths.h"

#include "common/Requirements.h"
#include "platform/core/CNumberText.h"
#include "platform/core/RtlText.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>

using namespace pulvex;

TEST(Paths, DerivedFromTheProgramFolder)
{
    EXPECT_TRUE(InitPaths());
    EXPECT_TRUE(AppDir.endsWith('/'));
    EXPECT_TRUE(QDir(AppDir).exists());
    SetAppDir("/tmp/x/");
    EXPECT_EQ(AppDir, "/tmp/x/");
    EXPECT_EQ(DBDir, "/tmp/x/DB/");
    EXPECT_EQ(OptionsFileName, "/tmp/x/options.ini");
    // An unknown folder is never the current one.
    SetAppDir(QString());
    EXPECT_EQ(AppDir, "");
    EXPECT_EQ(DBDir, "");
    EXPECT_EQ(OptionsFileName, "");
}

namespace {

// Every number table runs under each locale: the application object switches LC_NUMERIC to the
// user's, and stored numbers must not notice.
class NumberTexts : public test::UnderEachNumberLocale {};

INSTANTIATE_TEST_SUITE_P(Locales, NumberTexts, testing::ValuesIn(test::NumberLocales));

} // namespace

TEST_P(NumberTexts, FloatToDotTextGeneralFormat)
{
    struct Row { float x; const char* expected; } rows[] = {
        {0.1f, "0.100000001490116"}, {0.5f, "0.5"}, {2.0f, "2"}, {0.0f, "0"},
        {-1.25f, "-1.25"}, {300.0f, "300"}, {66.0f, "66"}, {1e15f, "999999986991104"},
        {1e16f, "1.00000002725642E16"}, {0.00001f, "9.99999974737875E-6"},
        {0.0001f, "9.99999974737875E-5"}, {0.00012f, "0.000119999996968545"},
        {0.00005f, "4.99999987368938E-5"}, {123456.789f, "123456.7890625"},
        {1e-20f, "9.99999968265523E-21"}};
    for (const auto& r : rows)
        EXPECT_EQ(FloatToDotText(r.x), r.expected) << r.x;
    EXPECT_EQ(DoubleToDotText(1e15), "1E15");
    EXPECT_EQ(DoubleToDotText(0.001), "0.001");
}

namespace {

// The significant digits as the extended type's scientific text gives them: what every
// number text was built from before the digits were taken from the double itself.
std::string ExtendedDigits(double x, int digits, int& exp10)
{
    const std::string text = CNumberText(static_cast<long double>(std::fabs(x)),
                                         std::chars_format::scientific, digits - 1);
    const size_t e = text.find('e');
    std::string mant;
    for (size_t i = 0; i < std::min(e, text.size()); ++i)
        if (text[i] != '.')
            mant += text[i];
    exp10 = e == std::string::npos ? 0 : std::stoi(text.substr(e + 1));
    return mant;
}

// The general format of the extended value, written out the plain way.
std::string ExtendedDotText(double x)
{
    if (std::isnan(x))
        return "NAN";
    if (std::isinf(x))
        return x > 0 ? "INF" : "-INF";
    if (x == 0)
        return "0";
    int exp10 = 0;
    std::string mant = ExtendedDigits(x, 15, exp10);
    while (mant.size() > 1 && mant.back() == '0')
        mant.pop_back();
    std::string out;
    if (exp10 < 15 && exp10 >= -4) {
        if (exp10 < 0)
            out = "0." + std::string(size_t(-exp10 - 1), '0') + mant;
        else if (size_t(exp10 + 1) >= mant.size())
            out = mant + std::string(size_t(exp10 + 1) - mant.size(), '0');
        else
            out = mant.substr(0, size_t(exp10 + 1)) + "." + mant.substr(size_t(exp10 + 1));
    } else {
        out = mant.substr(0, 1) + (mant.size() > 1 ? "." + mant.substr(1) : "") + "E" +
              std::to_string(exp10);
    }
    return x < 0 ? "-" + out : out;
}

std::string DotChars(double x)
{
    char buf[kDotTextMax];
    return std::string(buf, DoubleToDotChars(x, buf));
}

} // namespace

#if defined(__SANITIZE_THREAD__)
#define PULVEX_UNDER_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define PULVEX_UNDER_TSAN 1
#endif
#endif
#ifdef PULVEX_UNDER_TSAN
// ThreadSanitizer makes every call some twenty times slower: a prime stride still meets
// every digit pattern of the binades.
constexpr uint32_t kFloatStride = 31;
#else
constexpr uint32_t kFloatStride = 1;
#endif

TEST(NumberTextDigits, FloatsPrintAsTheirExtendedValueDid)
{
    // Every float of three binades: around 0.0001 and 1e15, where the format changes, and the
    // microvolts of a signal; then floats of any bit pattern, denormals, infinities and NaN
    // among them.
    long mismatches = 0;
    for (const float lowest : {0x1p-14f, 512.0f, 0x1p49f}) {
        const uint32_t from = std::bit_cast<uint32_t>(lowest);
        for (uint32_t bits = from; bits < from + (1u << 23); bits += kFloatStride) {
            const double x = std::bit_cast<float>(bits);
            if (DotChars(x) != ExtendedDotText(x) && ++mismatches < 10)
                ADD_FAILURE() << DotChars(x) << " was " << ExtendedDotText(x);
        }
    }
    std::mt19937 random(47);
    for (int i = 0; i < int(1000000 / kFloatStride); ++i) {
        const float f = std::bit_cast<float>(uint32_t(random()));
        if (FloatToDotText(f).toStdString() != ExtendedDotText(f) && ++mismatches < 10)
            ADD_FAILURE() << FloatToDotText(f).toStdString() << " was " << ExtendedDotText(f);
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(NumberTextDigits, DoublesKeepTheirDigitsAtEveryPrecisionInUse)
{
    // Fixed texts round on 18 digits, the general format on 15; any double, decimal ties
    // (written values such as 801.25) and whole numbers beside the random bit patterns.
    std::mt19937_64 random(47);
    std::vector<double> values = {801.25, 0.125, 2.5, 1e15, 999999999999999.5, 5e-324, 1e300};
    for (int i = 0; i < 300000; ++i)
        values.push_back(std::bit_cast<double>(uint64_t(random())));
    for (int i = 0; i < 100000; ++i)
        values.push_back(double(int64_t(random() % 2000000) - 1000000) / 8);
    long mismatches = 0;
    for (const double x : values) {
        for (const int digits : {15, 18}) {
            int e1 = 0, e2 = 0;
            const std::string now = SignificantDigits(x, digits, e1);
            const std::string was = ExtendedDigits(x, digits, e2);
            if ((now != was || (std::isfinite(x) && e1 != e2)) && ++mismatches < 10)
                ADD_FAILURE() << x << ": " << now << "e" << e1 << " was " << was << "e" << e2;
        }
        if (DoubleToDotText(x).toStdString() != ExtendedDotText(x) && ++mismatches < 10)
            ADD_FAILURE() << DoubleToDotText(x).toStdString() << " was " << ExtendedDotText(x);
    }
    EXPECT_EQ(mismatches, 0);
}

TEST_P(NumberTexts, DotTextToFloatDefReadsOnlyTheDot)
{
    struct Row { const char* s; float expected; } rows[] = {
        {"1.5", 1.5f}, {"1,5", 3.0f}, {"", 3.0f}, {" -2.25 ", -2.25f}, {"+4", 4.0f},
        {"1e3", 1000.0f}, {"1.E-2", 0.01f}, {".5", 0.5f}, {"abc", 3.0f}, {"1.5x", 3.0f},
        {"inf", 3.0f}, {"nan", 3.0f}, {"1e400", 3.0f}, {"--1", 3.0f}, {"0x10", 3.0f},
        {"1 000", 3.0f}, {"1\u202f000", 3.0f}};
    for (const auto& r : rows)
        EXPECT_EQ(DotTextToFloatDef(QString::fromUtf8(r.s), 3.0f), r.expected) << r.s;
    for (float x : {0.1f, 300.0f, 66.0f, 801.25f, -1.5e-7f, 3.4e38f})
        EXPECT_EQ(DotTextToFloatDef(FloatToDotText(x), 0), x) << x;
}

TEST_P(NumberTexts, FloatToShortText)
{
    struct Row { float x; const char* expected; } rows[] = {
        {0.0000005f, "0"}, {0.000001f, "0"}, {-5.0f, "0"}, {1.0f, "1.000"}, {0.5f, "0.500"},
        {1234.5f, "1234.5"},
        {12.34f, "12.3"}, {2.25f, "2.3"}, {0.0f, "0"}, {1234567.0f, "1234567.0"}};
    for (const auto& r : rows)
        EXPECT_EQ(FloatToShortText(r.x), r.expected) << r.x;
}

TEST(TimeTexts, MinSec)
{
    EXPECT_EQ(NormalizeMinSecText("1 :5 "), "10:50");
    EXPECT_EQ(NormalizeMinSecText("12"), "00:00");
    EXPECT_EQ(NormalizeMinSecText("03:00:99"), "03:00:99");
    struct Row { const char* s; int expected; } rows[] = {
        {"03:00", 180}, {"0x:05", 5}, {"12:3", 0}, {"", 0}, {"99:59", 5999}, {"ab:cd", 0}};
    for (const auto& r : rows)
        EXPECT_EQ(MinSecTextToSeconds(r.s), r.expected) << r.s;
}

TEST(FileNames, MakeValidFileName)
{
    EXPECT_EQ(MakeValidFileName(QString::fromUtf8("A/B:C?Ё")), QString::fromUtf8("A_B_C_Ё"));
    EXPECT_EQ(MakeValidFileName(QString::fromUtf8("\"*<>\\|")), "______");
    EXPECT_EQ(MakeValidFileName(QString("a") + QChar(0) + "b\tc"), "a_b_c");
}

TEST(RunProgram, QuotedPathWithBlanksStartsInItsOwnFolder)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + "/with blanks";
    QDir().mkpath(folder);
    const QString script = folder + "/run me.sh";
    QFile f(script);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\npwd > out.txt\necho \"$1|$2\" >> out.txt\n");
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    const auto restore = qScopeGuard([&] { QDir::setCurrent(previous); });
    // The absolute name, and one relative to the current folder (the program's folder is
    // another one).
    for (const QString& name : {script, QStringLiteral("with blanks/run me.sh")}) {
        SCOPED_TRACE(name.toStdString());
        QFile::remove(folder + "/out.txt");
        ProcessInfo info;
        ASSERT_TRUE(RunProgram(name, "one \"two three\"", info));
        int status = 0;
        ASSERT_EQ(waitpid(info.pid, &status, 0), info.pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        QFile out(folder + "/out.txt");
        ASSERT_TRUE(out.open(QIODevice::ReadOnly));
        EXPECT_EQ(QString::fromUtf8(out.readAll()), folder + "\none|two three\n");
    }
    ProcessInfo info;
    EXPECT_FALSE(RunProgram(folder + "/missing", "", info));
}
