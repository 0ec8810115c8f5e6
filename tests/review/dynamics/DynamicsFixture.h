#pragma once
// A training seance with sessions 1, 3, 5 and 6 of different mean intervals and
// a session 2 of two beats, too short to analyse; session 4 missing.
#include "tests/review/ReviewFixture.h"

#include <QFile>

class DynamicsTest : public ReviewTest {
protected:
    void SetUp() override
    {
        ReviewTest::SetUp();
        ASSERT_TRUE(QFile::remove(seanceID + "2_ECG.bfd"));
        ASSERT_TRUE(reviewtest::WriteRR(seanceID + "2_RR.bfd", {400, 1200}));
        ASSERT_TRUE(reviewtest::WriteRR(seanceID + "3_RR.bfd", reviewtest::MakeBeats(60, 900, 60)));
        ASSERT_TRUE(reviewtest::WriteRR(seanceID + "5_RR.bfd", reviewtest::MakeBeats(60, 1000, 20)));
        ASSERT_TRUE(reviewtest::WriteRR(seanceID + "6_RR.bfd", reviewtest::MakeBeats(90, 700, 30)));
    }
};
