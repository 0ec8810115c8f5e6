/*
 * Runs TTrainingMonMiniController against a fake RR device and a recording view, with the clock
 * fixed at 2024-01-01 10:00. The fixture builds the controller from the shared mini-session
 * environment and attaches the view. Each test then calls Begin, pumps ReadTick through Tick, and
 * may click Start. The tests cover recording 301 intervals and the controller closing itself, the
 * chart refilling before the click, a Start followed by a close, and a device that fails to open.
 */
#include "sessions/FakeParticipantSettings.h"
#include "sessions/FakeRRDevice.h"

#include "platform/core/MessageBoxes.h"
#include "sessions/SessionRecords.h"
#include "sessions/monitor/TrainingMonMiniController.h"
#include "shell/BFDFile.h"
#include "shell/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

using namespace pulvex;

namespace {

// Stands in for the chart. Each clear resets a 300-slot buffer to zeros and counts the clear, so a
// test can see what each slot holds after a refill.
struct View : IRROnlyView {
    void BarsCleared(int) override
    {
        bars.assign(300, 0.f);
        ++clears;
    }
    void BarSet(int, int slot, float ms) override { bars[size_t(slot)] = ms; }
    void CloseRequested() override { ++closeRequests; }
    std::vector<float> bars;
    int clears = 0;
    int closeRequests = 0;
};

class MonitorMiniTest : public MiniSessionFixture {
protected:
    void SetUp() override
    {
        MiniSessionFixture::SetUp();
        TMiniSessionEnvironment env = Environment();
        // The fixed clock lets the seance start time be compared exactly once Start is clicked.
        env.Now = [] { return QDateTime(QDate(2024, 1, 1), QTime(10, 0)); };
        // Every beat reports 1000 ms unless a test replaces configure before calling Begin.
        slot.configure = [](FakeRRDevice& d) { d.rr = [](int) { return 1000.0; }; };
        ctl = std::make_unique<TTrainingMonMiniController>(env);
        ctl->SetView(&view);
    }
    void Tick(int n = 1)
    {
        // Each step advances the device by 100 and reads once. The loop stops as soon as the
        // controller stops reading, so Tick(4000) ends when the seance closes itself.
        for (int i = 0; i < n && ctl->IsReading(); ++i) {
            slot.dev->Advance(100);
            ctl->ReadTick();
        }
    }

    View view;
    std::unique_ptr<TTrainingMonMiniController> ctl;
};

TEST_F(MonitorMiniTest, ThreeHundredAndOneIntervalsThenItClosesItself)
{
    ASSERT_TRUE(ctl->Begin(sid));
    Tick(35); // three intervals in the live view
    SeanceStartTime = QDateTime();
    ctl->StartClick();
    EXPECT_TRUE(QFile::exists(sid + "RR.bfd")); // at the click, not at the first beat
    EXPECT_EQ(SeanceStartTime, QDateTime(QDate(2024, 1, 1), QTime(10, 0)));
    EXPECT_EQ(ctl->RR_Num(), 0);
    // Each tick's intervals are on disk when the tick ends, not only at the close.
    Tick(25);
    // Time goes from 3500 to 6000, adding beats at 4000, 5000 and 6000. That gives three 8-byte
    // records after the 46-byte header, each flushed as its tick ended.
    EXPECT_EQ(QFileInfo(sid + "RR.bfd").size(), 46 + 3 * 8); // the header without a name
    Tick(4000);
    EXPECT_FALSE(ctl->IsReading());
    EXPECT_EQ(view.closeRequests, 1);
    // Three beats before the click plus the 301 recorded ones.
    EXPECT_EQ(slot.dev->count, 3 + 301);
    ctl->Close();
    EXPECT_TRUE(ctl->Finish());
    TBFDMapping* m = OpenBFDMapping(sid + "RR.bfd");
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->Count, 301);
    for (qsizetype i = 0; i < m->Count; ++i) {
        // Record i carries time i and the device's 1000.
        EXPECT_EQ(m->Time(i), float(i));
        EXPECT_EQ(m->Value(i), 1000.f);
    }
    CloseBFDMapping(m);
}

TEST_F(MonitorMiniTest, BeforeTheStartTheChartRefillsAndNothingIsStored)
{
    slot.configure = [](FakeRRDevice& d) { d.rr = [](int i) { return 400.0 + i; }; };
    ASSERT_TRUE(ctl->Begin(sid));
    while (slot.dev->count < 305)
        Tick();
    EXPECT_TRUE(ctl->IsReading());
    // Without a click the chart refills: after 301 intervals it clears, so 305 beats leave 4 in
    // the count.
    EXPECT_EQ(ctl->RR_Num(), 305 - 301);
    EXPECT_EQ(view.bars[0], 701.f); // beat 302 (index 301) after the clear
    EXPECT_EQ(view.bars[4], 0.f);
    EXPECT_TRUE(QDir(sid).entryList(QDir::Files).isEmpty());
    ctl->Close();
    // Nothing was recorded, so Finish reports no seance.
    EXPECT_FALSE(ctl->Finish());
}

TEST_F(MonitorMiniTest, StartThenCloseKeepsNoSeance)
{
    ASSERT_TRUE(ctl->Begin(sid));
    Tick(5);
    ctl->StartClick();
    EXPECT_TRUE(QFile::exists(sid + "RR.bfd"));
    ctl->StartClick(); // the button now closes the window
    EXPECT_EQ(view.closeRequests, 1);
    ctl->Close();
    EXPECT_FALSE(ctl->Finish());
    // Closing before any interval removes the file the click created.
    EXPECT_FALSE(QFile::exists(sid + "RR.bfd"));
}

TEST_F(MonitorMiniTest, ADeviceThatDoesNotOpen)
{
    slot.configure = [](FakeRRDevice& d) { d.openResult = false; };
    RecordingMessageBoxes boxes;
    ScopedMessageBoxes scoped(&boxes);
    EXPECT_FALSE(ctl->Begin(sid));
    ASSERT_EQ(boxes.requests.size(), 1);
    // The box offers Cancel only.
    EXPECT_EQ(boxes.requests[0].buttons, mbCancel);
    EXPECT_FALSE(ctl->IsReading());
    EXPECT_FALSE(ctl->Finish());
}

} // namespace
