#pragma once
// Tests that need something from outside the repository (real recordings, an installed
// locale): on CI a missing need fails the test, so a clean clone never stays green by
// skipping; on a developer's machine the test skips and says what it looked for.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>

namespace pulvex::test {

inline bool UnderCI()
{
    const char* ci = std::getenv("CI");
    return ci && (std::strcmp(ci, "true") == 0 || std::strcmp(ci, "1") == 0);
}

// The locales the number tables run under once more besides "C": a decimal comma, and a decimal
// comma with a (narrow no-break) space between thousands. scripts/setup.sh generates both.
inline constexpr const char* NumberLocales[] = {"C", "ru_RU.UTF-8", "fr_FR.UTF-8"};

// Switches the whole C locale, as the application object does at start-up, for one scope.
class ScopedLocale {
public:
    explicit ScopedLocale(const char* name)
    {
        if (const char* now = std::setlocale(LC_ALL, nullptr))
            m_previous = now;
        m_ok = std::setlocale(LC_ALL, name) != nullptr;
    }
    ~ScopedLocale() { std::setlocale(LC_ALL, m_previous.c_str()); }
    ScopedLocale(const ScopedLocale&) = delete;
    ScopedLocale& operator=(const ScopedLocale&) = delete;
    bool ok() const { return m_ok; }

private:
    std::string m_previous = "C";
    bool m_ok = false;
};

} // namespace pulvex::test

// Use in a test body or SetUp: fails under CI, skips elsewhere, with what is missing.
#define PULVEX_REQUIRE(condition, what)                                                     \
    if (condition) {                                                                        \
    } else if (::pulvex::test::UnderCI())                                                   \
        FAIL() << (what) << " (CI=true: a missing requirement fails)";                     \
    else                                                                                    \
        GTEST_SKIP() << (what)

namespace pulvex::test {

// A fixture whose tests run once under each of NumberLocales; instantiate it with
// INSTANTIATE_TEST_SUITE_P(Locales, Suite, testing::ValuesIn(test::NumberLocales)).
class UnderEachNumberLocale : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        PULVEX_REQUIRE(m_locale.ok(), std::string("the locale ") + GetParam() + " is not installed");
    }

private:
    ScopedLocale m_locale{GetParam()};
};

} // namespace pulvex::test
