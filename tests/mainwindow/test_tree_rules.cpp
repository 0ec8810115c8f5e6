/*
 * Checks the pure rules behind the tree views against literal inputs: the minute-precision key and
 * comparison for seance dates, name comparison, seance captions and picture indexes for seances
 * and participants.
 */
#include "mainwindow/TreeRules.h"

#include <QStringList>
#include <algorithm>
#include <gtest/gtest.h>

using namespace pulvex;

TEST(TreeRules, SeanceDateKeyDropsTheSeconds)
{
    EXPECT_EQ(SeanceDateKey("05-01-2014 10:00:00"), "201401051000");
    EXPECT_EQ(SeanceDateKey("04-12-2013 09:30:59"), "201312040930");
    EXPECT_EQ(SeanceDateKey(""), "");
}

TEST(TreeRules, NewestSeanceFirstAndSameMinuteEqual)
{
    // Comparison goes by that key, so seconds 05 and 40 within one minute compare equal, and
    // "31-12-2013" sorts before "01-01-2014" even though "31" > "01".
    EXPECT_GT(CompareSeanceDates("05-01-2014 10:00:00", "04-12-2013 09:30:00"), 0);
    EXPECT_EQ(CompareSeanceDates("05-01-2014 10:00:05", "05-01-2014 10:00:40"), 0);
    EXPECT_LT(CompareSeanceDates("31-12-2013 23:59:00", "01-01-2014 00:00:00"), 0);
}

TEST(TreeRules, NamesFoldOnlyAsciiLetters)
{
    QStringList names{QStringLiteral("Юлия"), "bob", "Alice", QStringLiteral("анна")};
    // The expected order shows ASCII letters compared without case ("Alice" before "bob") while
    // Cyrillic is compared by code, so uppercase "Юлия" (U+042E) precedes lowercase "анна"
    // (U+0430).
    std::stable_sort(names.begin(), names.end(),
                     [](const QString& a, const QString& b) { return CompareNodeNames(a, b) < 0; });
    EXPECT_EQ(names, (QStringList{"Alice", "bob", QStringLiteral("Юлия"), QStringLiteral("анна")}));
    EXPECT_EQ(CompareNodeNames("BOB", "bob"), 0);
    EXPECT_NE(CompareNodeNames(QStringLiteral("АННА"), QStringLiteral("анна")), 0);
}

TEST(TreeRules, SeanceCaption)
{
    // Only status "1" leaves the caption without the unfinished suffix; "0" and an empty status
    // both add it.
    EXPECT_EQ(SeanceCaption("Seance of", "[unfinished]", "05-01-2014 10:00:00", "1"),
              "Seance of 05-01-2014 10:00:00");
    EXPECT_EQ(SeanceCaption("Seance of", "[unfinished]", "05-01-2014 10:00:00", "0"),
              "Seance of 05-01-2014 10:00:00 [unfinished]");
    EXPECT_EQ(SeanceCaption("P", "U", "d", ""), "P d U");
}

TEST(TreeRules, SeanceImageIndex)
{
    struct Row { const char* status; int type; bool viewed; const char* to; const char* from; int image; }
    rows[] = {
        {"0", 1, true, "x", "y", 0}, {"", 0, false, "", "", 0},   {"1", 1, true, "x", "y", 9},
        {"1", 2, false, "", "", 7},  {"1", 0, true, "", "y", 4},  {"1", 0, false, "x", "y", 3},
        {"1", 0, true, "x", "", 2},  {"1", 0, true, "", "", 1},   {"1", 5, false, "", "", 1},
    };
    // Traced from the table: a status other than "1" gives 0; type 1 gives 9 and type 2 gives 7;
    // for type 0, viewed with only "from" gives 4, unviewed with both gives 3, viewed with only
    // "to" gives 2, neither gives 1; type 5 gives 1.
    for (const auto& r : rows) {
        const TSeanceLook s{r.status, r.type, r.viewed, r.to, r.from};
        EXPECT_EQ(SeanceImageIndex(s), r.image) << r.status << " " << r.type << " " << r.to << r.from;
    }
    EXPECT_EQ(PatientImageIndex(0), 1);
}
