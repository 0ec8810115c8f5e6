#include "sessions/FakeParticipantSettings.h"
#include "sessions/FakeRRDevice.h"

#include "common/FileBytes.h"

#include "platform/core/MessageBoxes.h"
#include "sessions/SessionRecords.h"
#include "sessions/TrainingMiniController.h"
#include "shell/BFDFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace pulvex;

namespace {

class FakeSesMessage : public ISessionMessage {
public:
    void ShowMessage() override
    {
        ++shown;
        visible = true;
    }
    bool IsVisible() const override { return visible; }
    int shown = 0;
    bool visible = false;
};

struct View : IRROnlyView {
    void BarsCleared(int chart) override { bars[chart].assign(chart == 0 ? 300 : 20, 0.f); }
    void BarSet(int chart, int slot, float ms) override { bars[chart][size_t(slot)] = ms; }
    void MediaActivated() override { ++media; }
    void CloseRequested() override { ++closeRequests; }
    std::vector<float> bars[2];
    int media = 0;
    int closeRequests = 0;
};

struct RRRecord {
    float t, v;
};

std::vector<RRRecord> ReadRR(const QString& path)
{
    std::vector<RRRecord> out;
    TBFDMapping* m = OpenBFDMapping(path);
    if (!m)
        return out;
    out.resize(size_t(m->Count));
    for (qsizetype i = 0; i < m->Count; ++i)
        out[size_t(i)] = {m->Time(i), m->Value(i)};
    CloseBFDMapping(m);
    return out;
}

class TrainingMiniTest : public MiniSessionFixture {
protected:
    void SetUp() override
    {
        MiniSessionFixture::SetUp();
        TMiniSessionEnvironment env = Environment();
        env.SesMessage = &box;
        ctl = std::make_unique<TTrainingMiniController>(env);
        ctl->SetView(&view);
        ctl->SetRoseCount(5);
    }
    // The window's 100 ms tick with the clock moving on as much.
    void Tick(int n = 1)
    {
        for (int i = 0; i < n; ++i) {
            slot.dev->Advance(100);
            ctl->ReadTick();
        }
    }
    void Countdown()
    {
        ctl->StartClick();
        for (int i = 0; i < 5; ++i)
            ctl->CountdownTick();
        ASSERT_TRUE(ctl->IsRecorded());
    }

    FakeSesMessage box;
    View view;
    std::unique_ptr<TTrainingMiniController> ctl;
};

TEST_F(TrainingMiniTest, SixSessionsOf301Beats)
{
    ASSERT_TRUE(test::WriteFileBytes(sid + "5_ECG.bfd", "old"));
    ASSERT_TRUE(ctl->Begin(sid));
    EXPECT_FALSE(QFile::exists(sid + "5_ECG.bfd")); // the old seance's files went
    Tick(30);                                       // the live view records nothing
    EXPECT_TRUE(QDir(sid).entryList({"*.bfd"}).isEmpty());
    for (int s = 1; s <= 6; ++s) {
        SCOPED_TRACE(s);
        box.visible = false;
        EXPECT_EQ(ctl->SessionNo(), s);
        Countdown();
        EXPECT_EQ(ctl->RR_Num(), 0); // the last tick cleared both bar charts
        for (int i = 0; i < 3000 && ctl->IsRecorded() && ctl->IsReading(); ++i)
            Tick();
    }
    EXPECT_FALSE(ctl->IsReading());
    EXPECT_EQ(box.shown, 5);
    EXPECT_EQ(view.closeRequests, 1);
    ctl->Close();
    EXPECT_TRUE(ctl->Finish());
    QStringList expected{"RR.bfd"};
    for (int s = 2; s <= 6; ++s)
        expected << QString::number(s) + "_RR.bfd";
    QStringList found = QDir(sid).entryList({"*.bfd"}, QDir::Files, QDir::Name);
    expected.sort();
    EXPECT_EQ(found, expected);
    for (const QString& f : expected) {
        SCOPED_TRACE(f.toStdString());
        const std::vector<RRRecord> rr = ReadRR(sid + f);
        ASSERT_EQ(rr.size(), 301u);
        EXPECT_EQ(rr.front().t, 0.f);
        EXPECT_FLOAT_EQ(rr.back().t, 300 * 0.8f);
        EXPECT_EQ(rr.back().v, 800.f);
    }
}

TEST_F(TrainingMiniTest, ThresholdAfterTwentyBeats)
{
    ASSERT_TRUE(ctl->Begin(sid));
    EXPECT_EQ(ctl->RRMin(), 300.f);
    EXPECT_EQ(ctl->RRMax(), 1700.f);
    Countdown();
    while (ctl->RR_Num() < 19)
        Tick();
    EXPECT_FALSE(ctl->ThresholdActive());
    while (ctl->RR_Num() < 20)
        Tick();
    EXPECT_TRUE(ctl->ThresholdActive());
    EXPECT_EQ(view.media, 1);
    EXPECT_FLOAT_EQ(ctl->ThresholdRR(), 818.f);
    EXPECT_FLOAT_EQ(ctl->RRMin(), 409.f);
    EXPECT_FLOAT_EQ(ctl->RRMax(), 1227.f);
    EXPECT_EQ(ctl->AxisMin(), ctl->RRMin());
    // 800 ms stays below the threshold: the rose does not open.
    Tick(50);
    EXPECT_EQ(ctl->GameRoseIndex(), 0);
    EXPECT_FALSE(ctl->RoseGreen());
}

TEST_F(TrainingMiniTest, BeatsDuringTheBoxGoToTheNextSessionsLiveView)
{
    slot.configure = [](FakeRRDevice& d) { d.rr = [](int i) { return 700.0 + i % 400; }; };
    ASSERT_TRUE(ctl->Begin(sid));
    Countdown();
    while (ctl->SessionNo() == 1)
        Tick();
    ASSERT_TRUE(box.visible);
    const int readBefore = slot.dev->count;
    Tick(50); // five seconds with the box up: nothing read
    EXPECT_EQ(slot.dev->count, readBefore);
    box.visible = false;
    Tick();
    EXPECT_GT(slot.dev->count, readBefore + 3); // what waited, read at once
    EXPECT_FALSE(ctl->IsRecorded());
    EXPECT_EQ(ctl->RR_Num(), slot.dev->count - readBefore);
    for (int i = 0; i < ctl->RR_Num(); ++i)
        EXPECT_EQ(view.bars[0][size_t(i)], float(700 + (readBefore + i) % 400));
    EXPECT_EQ(ctl->RR_Num2(), ctl->RR_Num());
    EXPECT_EQ(QDir(sid).entryList({"2_RR.bfd"}).size(), 0); // not before its countdown
}

TEST_F(TrainingMiniTest, RecentBarsEmptyWhenFullAndAFailedFileStops)
{
    ASSERT_TRUE(ctl->Begin(sid));
    Tick(17); // 2 beats per 1.6 s: 21 beats
    EXPECT_EQ(slot.dev->count, 2);
    while (slot.dev->count < 21)
        Tick();
    EXPECT_EQ(ctl->RR_Num2(), 0);
    EXPECT_EQ(ctl->RR_Num(), 21);

    RecordingMessageBoxes boxes;
    ScopedMessageBoxes scoped(&boxes);
    QDir(sid).removeRecursively(); // the seance folder is gone
    Countdown();
    Tick(10);
    EXPECT_FALSE(ctl->IsReading());
    ASSERT_EQ(boxes.requests.size(), 1);
    EXPECT_EQ(view.closeRequests, 1);
    ctl->Close();
    EXPECT_FALSE(ctl->Finish());
}

TEST_F(TrainingMiniTest, ScaleKeysAndADeviceThatDoesNotOpen)
{
    settings.values["Training.Scale.RR.Minimum"] = "1200";
    settings.values["Training.Scale.RR.Maximum"] = "400.5";
    slot.configure = [](FakeRRDevice& d) { d.openResult = false; };
    RecordingMessageBoxes boxes;
    ScopedMessageBoxes scoped(&boxes);
    EXPECT_FALSE(ctl->Begin(sid));
    ASSERT_EQ(boxes.requests.size(), 1);
    EXPECT_EQ(boxes.requests[0].buttons, mbCancel);
    EXPECT_FALSE(ctl->Finish());
    // The session's range replaced the stored one; edits apply from the smaller bound.
    ctl->SetRRMin(1200);
    ctl->SetRRMax(400.5f);
    EXPECT_EQ(ctl->AxisMin(), 400.5f);
    EXPECT_EQ(ctl->AxisMax(), 1200.f);
    ctl->SaveSettings();
    EXPECT_EQ(settings.values["Training.Scale.RR.Minimum"], "1200");
    EXPECT_EQ(settings.values["Training.Scale.RR.Maximum"], "400.5");
    EXPECT_EQ(settings.updates, 1);
}

} // namespace
