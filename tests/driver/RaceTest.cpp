// Start, Stop and Close in quick succession: the device runs from Start on, so none of
// them can miss the thread or free its block under it (the sanitizer builds watch).

#include "DriverFixture.h"

#include <algorithm>

namespace {

class Races : public TDriverFixture {};

TEST_F(Races, StopAndCloseRightAfterStart)
{
    Load("speed=8");
    for (int i = 0; i < 40; ++i) {
        qorvel::DEVCB* cb = qorvel::Open(nullptr);
        ASSERT_NE(cb, nullptr);
        ASSERT_EQ(qorvel::Start(cb, 3), 1);
        EXPECT_EQ(qorvel::Start(cb, 3), 0); // already running, never a second thread
        EXPECT_EQ(qorvel::Stop(cb), 1);
        ASSERT_EQ(qorvel::Start(cb, 1), 1);
        qorvel::Read(cb);
        EXPECT_EQ(qorvel::Close(cb), 1); // stops the thread it has just started
    }
    auto log = LogAfterLoad();
    EXPECT_EQ(std::count(log.begin(), log.end(), "Device 0 start error: device is already running"),
              40);
    EXPECT_EQ(std::count(log.begin(), log.end(), "Device 0 exiting data thread"), 80);
    EXPECT_EQ(std::count(log.begin(), log.end(), "Device 0 Stop success"), 80);
}

} // namespace
