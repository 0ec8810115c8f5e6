#pragma once
// A test that needs an outside tool or data file skips where it is missing and
// says why; under CI (CI set and not "false"), which installs everything the
// tests need, it fails instead, so a lost install step cannot pass unseen.
#include <QByteArray>
#include <QtGlobal>
#include <gtest/gtest.h>

namespace pulvex::test {

inline bool RunningUnderCi()
{
    const QByteArray ci = qgetenv("CI").trimmed().toLower();
    return !ci.isEmpty() && ci != "false" && ci != "0";
}

} // namespace pulvex::test

// Use in the test body: returns from the test when the reason holds.
#define PULVEX_SKIP_UNLESS(available, reason)                                                      \
    do {                                                                                           \
        if (!(available)) {                                                                        \
            if (::pulvex::test::RunningUnderCi())                                                  \
                FAIL() << (reason) << " (required under CI)";                                      \
            else                                                                                   \
                GTEST_SKIP() << (reason);                                                          \
        }                                                                                          \
    } while (false)
