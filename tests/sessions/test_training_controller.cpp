// A whole training on a simulated clock: 100 ms read ticks, 1 s countdown ticks and
// a between-session box that closes itself after 5 s, writing real .bfd files.
#include "sessions/SessionControllerFixture.h"

#include "platform/core/MessageBoxes.h"
#include "sessions/SessionRecords.h"
#include "sessions/TrainingController.h"
#include "shell/BFDFile.h"
#include "shell/Paths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pulvex;

namespace {

class FakeSesMessage : public ISessionMessage {
public:
    void ShowMessage() override
    {
        ++shown;
        ticksLeft = 50;
    }
    bool IsVisible() const override { return ticksLeft > 0; }
    void Tick()
    {
        if (ticksLeft > 0)
            --ticksLeft;
    }
    int shown = 0;
    int ticksLeft = 0;
};

class CountingView : public ITrainingView {
public:
    void CloseRequested() override { ++closeRequests; }
    void MediaActivated() override { ++mediaActivations; }
    void SignalSwept() override { ++signalSweeps; }
    int closeRequests = 0;
    int mediaActivations = 0;
    int signalSweeps = 0;
};

class TrainingTest : public SessionControllerFixture {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(MakeSeanceFolder());
        DeviceKind = dtECG;
        TTrainingEnvironment env;
        FillEnvironment(env, [this](TDeviceKind kind, FakeTrainingDevice&) { createdKind = kind; });
        env.Devices.SetECGInvert = [this](TDeviceBase&, bool inv) { inverts.append(inv); };
        env.SesMessage = &box;
        env.Beep = [this] { ++beeps; };
        ctl = std::make_unique<TTrainingController>(std::move(env));
        ctl->SetView(&view);
        ctl->SetRoseCount(12);
    }
    void TearDown() override { DeviceKind = dtECG; }

    // One 100 ms tick of the window: the device's clock moves on, the box counts down.
    void ReadTick()
    {
        if (dev)
            dev->Advance(0.1);
        box.Tick();
        ctl->ReadTick();
    }
    void ReadTicks(int n)
    {
        for (int i = 0; i < n && ctl->IsReading(); ++i)
            ReadTick();
    }
    // Click on start, then five seconds of countdown with the reading going on.
    void StartAndCountDown()
    {
        ctl->StartClick();
        for (int s = 0; s < 5; ++s) {
            ReadTicks(10);
            ctl->CountdownTick();
        }
        ASSERT_TRUE(ctl->IsRecorded());
        recordStarts.append(dev->next);
    }
    // Reads until the session ended (the box appears) or the seance closed.
    void RecordToEnd()
    {
        const int session = ctl->SessionNo();
        while (ctl->IsReading() && ctl->SessionNo() == session)
            ReadTick();
    }
    void WaitForBox()
    {
        while (box.IsVisible())
            ReadTick();
    }
    QString File(const QString& name) const { return sid + name; }

    TDeviceKind createdKind = dtMini;
    FakeSesMessage box;
    CountingView view;
    QList<bool> inverts;
    QList<int64_t> recordStarts;
    int beeps = 0;
    std::unique_ptr<TTrainingController> ctl;
};

} // namespace

TEST_F(TrainingTest, SixSessionsWriteTwelveFilesAndCloseThemselves)
{
    // Beats every 420 samples, so the count in a session follows from its first sample.
    configure = [](FakeTrainingDevice& d) { d.rr = [](double) { return 420.0f / 512; }; };
    ASSERT_TRUE(ctl->Begin(sid, "03:00", 1.0f));
    ctl->SetPlayBeep(true);
    for (int s = 1; s <= 6; ++s) {
        EXPECT_EQ(ctl->SessionNo(), s);
        EXPECT_EQ(ctl->SessionCaption(), FormatSessionCaption(s));
        ReadTicks(7); // live view before the click
        StartAndCountDown();
        RecordToEnd();
        if (s < 6) {
            EXPECT_EQ(box.shown, s);
            EXPECT_FALSE(ctl->IsRecorded());
            WaitForBox();
        }
    }
    EXPECT_FALSE(ctl->IsReading());
    EXPECT_EQ(view.closeRequests, 1);
    ctl->Close();
    EXPECT_TRUE(ctl->Finish());

    const QStringList expected{"2_ECG.bfd", "2_RR.bfd", "3_ECG.bfd", "3_RR.bfd",
                               "4_ECG.bfd", "4_RR.bfd", "5_ECG.bfd", "5_RR.bfd",
                               "6_ECG.bfd", "6_RR.bfd", "ECG.bfd",   "RR.bfd"};
    EXPECT_EQ(BfdFiles(), expected);
    for (int s = 1; s <= 6; ++s) {
        const QString prefix = s == 1 ? QString() : QString::number(s) + u'_';
        // Samples with elapsed time 0 to 180 s inclusive: 180 * 512 + 1.
        EXPECT_EQ(Records(File(prefix + "ECG.bfd")), 92161) << s;
        const int64_t first = recordStarts[s - 1];
        const int64_t last = first + 92160;
        // Beat samples are the multiples of 420 (the first beat is due at 0.8 s).
        auto beatsUpTo = [](int64_t i) { return i < 420 ? 0 : i / 420; };
        EXPECT_EQ(Records(File(prefix + "RR.bfd")), beatsUpTo(last) - beatsUpTo(first - 1)) << s;
    }
    EXPECT_EQ(nowCalls, 6);
    EXPECT_EQ(SeanceStartTime, QDateTime(QDate(2024, 1, 1), QTime(10, 0)).addSecs(6));
    EXPECT_GT(beeps, 6 * 200);
}

// Every read tick's records are in the session's signal file when the tick ends.
TEST_F(TrainingTest, EachReadTickReachesTheSignalFileWhole)
{
    ASSERT_TRUE(ctl->Begin(sid, "03:00", 1.0f));
    StartAndCountDown();
    ReadTick(); // the first sample opens the files
    ExpectEachTickInFile(File("ECG.bfd"), [this] { ReadTick(); });
    ctl->Close();
}

TEST_F(TrainingTest, TicksWhileTheBoxIsUpReadNothing)
{
    ASSERT_TRUE(ctl->Begin(sid, "00:10", 0.5f));
    StartAndCountDown();
    RecordToEnd();
    ASSERT_TRUE(box.IsVisible());
    const int64_t before = dev->next;
    ctl->ReadTick(); // without the box counting down
    dev->Advance(2);
    ctl->ReadTick();
    EXPECT_EQ(dev->next, before);
    WaitForBox();
    // The samples queued meanwhile went to the live view of session 2, not to a file.
    EXPECT_GT(dev->next, before + 2 * 512);
    EXPECT_FALSE(QFile::exists(File("2_ECG.bfd")));
}

TEST_F(TrainingTest, StopDuringSessionThreeKeepsWhatWasRecorded)
{
    DeviceKind = dtPPG;
    ASSERT_TRUE(ctl->Begin(sid, "00:20", 1.0f));
    EXPECT_EQ(createdKind, dtPPG);
    for (int s = 1; s <= 2; ++s) {
        StartAndCountDown();
        RecordToEnd();
        WaitForBox();
    }
    StartAndCountDown();
    ReadTicks(30);
    ctl->StartClick(); // the start button stops while recording
    EXPECT_EQ(view.closeRequests, 1);
    ctl->Close();
    EXPECT_TRUE(dev->closed);
    EXPECT_TRUE(ctl->Finish());
    EXPECT_EQ(BfdFiles(),
              QStringList({"2_PPG.bfd", "2_RR.bfd", "3_PPG.bfd", "3_RR.bfd", "PPG.bfd", "RR.bfd"}));
    EXPECT_EQ(Records(File("PPG.bfd")), 20 * 512 + 1);
    const qsizetype partial = Records(File("3_PPG.bfd"));
    EXPECT_GT(partial, 2 * 512);
    EXPECT_LT(partial, 4 * 512);
}

TEST_F(TrainingTest, CloseBeforeSessionOneLeavesNoFile)
{
    QFile old(File("4_RR.bfd")); // from an earlier run of the seance
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.close();
    ASSERT_TRUE(ctl->Begin(sid, "03:00", 1.0f));
    EXPECT_TRUE(BfdFiles().isEmpty());
    ReadTicks(40);
    ctl->StartClick();
    ctl->CountdownTick();
    ctl->CountdownTick();
    ctl->Close();
    // The countdown died with the window: no later tick starts a recording.
    EXPECT_FALSE(ctl->IsCountingDown());
    for (int i = 0; i < 5; ++i)
        ctl->CountdownTick();
    EXPECT_FALSE(ctl->IsRecorded());
    EXPECT_FALSE(ctl->Finish());
    EXPECT_TRUE(BfdFiles().isEmpty());
}

TEST_F(TrainingTest, DeviceThatDoesNotOpenGivesTheWarning)
{
    RecordingMessageBoxes boxes;
    ScopedMessageBoxes scope(&boxes);
    configure = [](FakeTrainingDevice& d) { d.openResult = false; };
    EXPECT_FALSE(ctl->Begin(sid, "03:00", 1.0f));
    ASSERT_EQ(boxes.requests.size(), 1);
    EXPECT_EQ(boxes.requests[0].text, TrainingTexts().DeviceInitError);
    EXPECT_EQ(boxes.requests[0].buttons, mbCancel);
    EXPECT_FALSE(ctl->IsReading());
    EXPECT_FALSE(ctl->Finish());
}

TEST_F(TrainingTest, CountdownShowsFourToOneThenTheStopText)
{
    ASSERT_TRUE(ctl->Begin(sid, "03:00", 1.0f));
    EXPECT_EQ(ctl->StartButtonText(), TrainingTexts().BtnStart1);
    ctl->StartClick();
    QStringList shown;
    for (int i = 0; i < 2; ++i) {
        ctl->CountdownTick();
        shown << ctl->StartButtonText();
    }
    ctl->StartClick(); // a second click during the countdown changes nothing
    for (int i = 0; i < 3; ++i) {
        ctl->CountdownTick();
        shown << ctl->StartButtonText();
    }
    EXPECT_EQ(shown, QStringList({"4", "3", "2", "1", TrainingTexts().BtnStart2}));
    EXPECT_TRUE(ctl->IsRecorded());
    EXPECT_FALSE(ctl->IsCountingDown());
    EXPECT_EQ(view.closeRequests, 0);
}

TEST_F(TrainingTest, ThresholdOfLaterSessionsFromTheSessionBefore)
{
    const struct {
        float rr, threshold, rrMin, rrMax;
    } cases[] = {{0.8f, 824, 412, 1236}, {0.5f, 515, 300, 772.5f}, {1.2f, 1236, 618, 1700}};
    for (const auto& c : cases) {
        configure = [&c](FakeTrainingDevice& d) { d.rr = [&c](double) { return c.rr; }; };
        ASSERT_TRUE(ctl->Begin(sid, "00:30", 1.0f));
        StartAndCountDown();
        RecordToEnd();
        EXPECT_EQ(ctl->SessionNo(), 2);
        EXPECT_TRUE(ctl->ThresholdActive());
        EXPECT_NEAR(ctl->ThresholdRR(), c.threshold, 0.01) << c.rr;
        EXPECT_NEAR(ctl->RRMin(), c.rrMin, 0.01) << c.rr;
        EXPECT_NEAR(ctl->RRMax(), c.rrMax, 0.01) << c.rr;
        EXPECT_TRUE(ctl->SDRR().isEmpty());
        ctl->Close();
        ctl->Finish();
        dev = nullptr; // Finish frees the device
        WaitForBox();
    }
}

TEST_F(TrainingTest, SessionOneTakesItsThresholdFromItsFirstFifteenSeconds)
{
    // 0.8 s until 20 s of device time, then 1.2 s: the later beats must not count.
    configure = [](FakeTrainingDevice& d) { d.rr = [](double t) { return t < 20 ? 0.8f : 1.2f; }; };
    ASSERT_TRUE(ctl->Begin(sid, "03:00", 0.5f));
    ReadTicks(1);
    StartAndCountDown(); // recording starts at about 5 s
    EXPECT_FALSE(ctl->ThresholdActive());
    ReadTicks(149);
    EXPECT_FALSE(ctl->ThresholdActive());
    EXPECT_EQ(view.mediaActivations, 0);
    ReadTicks(2);
    EXPECT_TRUE(ctl->ThresholdActive());
    EXPECT_EQ(view.mediaActivations, 1);
    EXPECT_NEAR(ctl->ThresholdRR(), 800 * 1.015, 0.01);
    ReadTicks(300);
    EXPECT_EQ(view.mediaActivations, 1);
    EXPECT_NEAR(ctl->ThresholdRR(), 800 * 1.015, 0.01);
}

TEST_F(TrainingTest, ElapsedTimeOfTheLiveViewDoesNotCountForTheFirstThreshold)
{
    configure = [](FakeTrainingDevice& d) { d.rr = [](double) { return 0.8f; }; };
    ASSERT_TRUE(ctl->Begin(sid, "03:00", 0.5f));
    ReadTicks(200); // 20 s of live view before the click
    StartAndCountDown();
    // A tick that reads nothing: the recording's elapsed time is still zero, so the
    // threshold is not taken from an empty recording.
    ctl->ReadTick();
    EXPECT_FALSE(ctl->ThresholdActive());
    ReadTicks(160);
    ASSERT_TRUE(ctl->ThresholdActive());
    EXPECT_NE(ctl->ThresholdRR(), 0);
}

TEST_F(TrainingTest, NoBeatsGiveThresholdZeroAndTwelveRosesMakeAFlowerIn120Ticks)
{
    configure = [](FakeTrainingDevice& d) { d.rr = nullptr; };
    // Sessions shorter than 15 s: session 1 never grows a rose.
    ASSERT_TRUE(ctl->Begin(sid, "00:14", 1.0f));
    StartAndCountDown();
    RecordToEnd();
    EXPECT_EQ(ctl->ThresholdRR(), 0);
    EXPECT_EQ(ctl->RRMin(), 300);
    EXPECT_EQ(ctl->RRMax(), 0);
    WaitForBox();
    // Session 2: every recorded tick is at or above the threshold 0.
    ctl->StartClick();
    for (int s = 0; s < 5; ++s) {
        ReadTicks(10);
        ctl->CountdownTick();
    }
    EXPECT_EQ(ctl->GameFlowers(), 0);
    EXPECT_EQ(ctl->GameRoseIndex(), 0);
    ReadTicks(119);
    EXPECT_EQ(ctl->GameRoseIndex(), 11);
    EXPECT_EQ(ctl->GameRRCounter(), 9);
    EXPECT_EQ(ctl->GameFlowers(), 0);
    ReadTick();
    EXPECT_EQ(ctl->GameRoseIndex(), 0);
    EXPECT_EQ(ctl->GameFlowers(), 1);
    // The flower count runs over the sessions of the seance; the picture starts again.
    ReadTicks(10);
    EXPECT_EQ(ctl->GameRoseIndex(), 1);
    RecordToEnd();
    EXPECT_EQ(ctl->SessionNo(), 3);
    EXPECT_EQ(ctl->GameRoseIndex(), 0);
    EXPECT_EQ(ctl->GameFlowers(), 1);
}

TEST_F(TrainingTest, SweepRescalesOnlyOutsideThirtyToSeventyPercent)
{
    const struct {
        double peak;
        float min, max;
    } cases[] = {{100, -200, 200}, {300, -800, 800}, {600, -1200, 1200}};
    for (const auto& c : cases) {
        configure = [&c](FakeTrainingDevice& d) {
            d.signal = [&c](double t) { return float(c.peak * std::sin(2 * M_PI * 1.3 * t)); };
        };
        ASSERT_TRUE(ctl->Begin(sid, "03:00", 1.0f));
        const int sweeps = view.signalSweeps;
        while (view.signalSweeps == sweeps)
            ReadTick();
        EXPECT_NEAR(ctl->ScaleMin(), c.min, 0.5) << c.peak;
        EXPECT_NEAR(ctl->ScaleMax(), c.max, 0.5) << c.peak;
        EXPECT_NEAR(ctl->SignalAxisMin(), 5.0, 1e-6);
        EXPECT_NEAR(ctl->SignalAxisMax(), 10.0, 1e-6);
        ctl->Close();
        ctl->Finish();
    }
}

TEST_F(TrainingTest, SettingsAreParticipantDotTextAndReachOnlyTheECGDetector)
{
    settings.values = {
        {"Training.Scale.Minimum", "-400.5"}, {"Training.Scale.Maximum", "400.5"},
        {"Training.Scale.Time", "2.5"},       {"Training.Scale.Time2", "oops"},
        {"Training.Algorithm.Manual", "1"},   {"Training.Algorithm.Threshold", "150"}};
    ASSERT_TRUE(ctl->Begin(sid, "03:00", 1.0f));
    EXPECT_EQ(ctl->ScaleMin(), -400.5f);
    EXPECT_EQ(ctl->ScaleInterval(), 2.5f);
    EXPECT_EQ(ctl->RRTime(), 30);
    EXPECT_NEAR(ctl->SignalAxisMax(), 2.5, 1e-9);
    EXPECT_EQ(setups, QStringList({"1 150 400"}));
    EXPECT_EQ(inverts, QList<bool>({false}));

    ctl->SetAlgorithm(false, 80, 300);
    ctl->SetScaleInterval(7.25f);
    ctl->SaveSettings();
    EXPECT_EQ(settings.updates, 1);
    EXPECT_EQ(settings.values["Training.Scale.Time"], "7.25");
    EXPECT_EQ(settings.values["Training.Scale.Time2"], "30");
    EXPECT_EQ(settings.values["Training.Algorithm.Manual"], "0");
    EXPECT_EQ(settings.values["Training.Algorithm.Threshold"], "80");
    EXPECT_EQ(settings.values["Training.Algorithm.SkipTime"], "300");
    EXPECT_FALSE(settings.values.contains("Training.Scale.RR.Minimum"));
    ctl->Close();
    ctl->Finish();

    DeviceKind = dtPPG;
    setups.clear();
    inverts.clear();
    ASSERT_TRUE(ctl->Begin(sid, "03:00", 1.0f));
    ctl->SetAlgorithm(true, 10, 10);
    ctl->SetInvert(true);
    EXPECT_TRUE(setups.isEmpty());
    EXPECT_TRUE(inverts.isEmpty());
}

TEST_F(TrainingTest, AFailedFileStopsTheSeanceWithOneBoxAndKeepsWhatWasWritten)
{
    const struct {
        QString failCreate;
        qint64 writesLeft;         // from the start
        qint64 writesLeftSession2; // from the start of session 2
        bool kept;
        QStringList left;
    } cases[] = {
        {"ECG", -1, -1, false, {}},
        {"RR", -1, -1, false, {}},
        {"", 0, -1, false, {"ECG.bfd", "RR.bfd"}}, // files made, not a record in them
        {"2_RR", -1, -1, true, {"ECG.bfd", "RR.bfd"}},
        {"", -1, 4000, true, {"2_ECG.bfd", "2_RR.bfd", "ECG.bfd", "RR.bfd"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failCreate.toStdString() + " " + std::to_string(c.writesLeftSession2));
        RecordingMessageBoxes boxes;
        ScopedMessageBoxes scope(&boxes);
        files.failCreate = c.failCreate;
        files.writesLeft = c.writesLeft;
        view.closeRequests = 0;
        ASSERT_TRUE(ctl->Begin(sid, "00:20", 1.0f));
        for (int s = 1; s <= 3 && ctl->IsReading(); ++s) {
            if (s == 2)
                files.writesLeft = c.writesLeftSession2;
            StartAndCountDown();
            RecordToEnd();
            WaitForBox();
        }
        EXPECT_FALSE(ctl->IsReading());
        EXPECT_TRUE(ctl->Failed());
        EXPECT_EQ(view.closeRequests, 1);
        ASSERT_EQ(boxes.requests.size(), 1);
        EXPECT_EQ(boxes.requests[0].kind, MsgKind::Error);
        const QString& text = boxes.requests[0].text;
        EXPECT_TRUE(text.contains(QDir::toNativeSeparators(sid + c.failCreate)) &&
                    text.contains(".bfd"))
            << text.toStdString();
        const TTrainingCommonTexts& t = TrainingTexts();
        EXPECT_TRUE(text.endsWith(c.kept ? t.RecordingKept : t.RecordingNone));
        ctl->Close();
        EXPECT_EQ(ctl->Finish(), c.kept);
        EXPECT_EQ(boxes.requests.size(), 1);
        EXPECT_EQ(BfdFiles(), c.left);
        if (c.writesLeftSession2 > 0) {
            EXPECT_EQ(Records(File("ECG.bfd")), 20 * 512 + 1);
            const qsizetype samples = Records(File("2_ECG.bfd"));
            const qsizetype beats = Records(File("2_RR.bfd"));
            EXPECT_EQ(samples + beats, c.writesLeftSession2);
            TBFDMapping* ecg = OpenBFDMapping(File("2_ECG.bfd"));
            TBFDMapping* rr = OpenBFDMapping(File("2_RR.bfd"));
            ASSERT_TRUE(ecg && rr);
            // Both files stopped together: no beat past the last sample.
            EXPECT_LE(rr->Time(beats - 1), ecg->Time(samples - 1));
            EXPECT_GT(ecg->Time(samples - 1), 5);
            CloseBFDMapping(ecg);
            CloseBFDMapping(rr);
        }
        dev = nullptr; // Finish freed it
    }
}

TEST_F(TrainingTest, DeviceSilentForTwoSecondsStopsWithOneBoxAndKeepsTheSessions)
{
    // Session 1 ends at about 16 s of device time, session 2 starts at about 26 s.
    configure = [](FakeTrainingDevice& d) { d.unpluggedAt = 30; };
    RecordingMessageBoxes boxes;
    ScopedMessageBoxes scope(&boxes);
    ASSERT_TRUE(ctl->Begin(sid, "00:10", 1.0f));
    ReadTicks(7);
    StartAndCountDown();
    RecordToEnd();
    // The box's five seconds read nothing and are no silence.
    WaitForBox();
    EXPECT_TRUE(boxes.requests.isEmpty());
    StartAndCountDown();
    const double silentFrom = dev->clock > 30 ? dev->clock : 30;
    RecordToEnd();
    EXPECT_FALSE(ctl->IsReading());
    EXPECT_NEAR(dev->clock, silentFrom + 2, 0.15);
    EXPECT_EQ(view.closeRequests, 1);
    ASSERT_EQ(boxes.requests.size(), 1);
    const TTrainingCommonTexts& t = TrainingTexts();
    EXPECT_EQ(boxes.requests[0].text, t.DeviceLost + "\r\n" + t.RecordingKept);
    ctl->Close();
    EXPECT_TRUE(ctl->Finish());
    EXPECT_EQ(BfdFiles(), QStringList({"2_ECG.bfd", "2_RR.bfd", "ECG.bfd", "RR.bfd"}));
    EXPECT_EQ(Records(File("ECG.bfd")), 10 * 512 + 1);
    EXPECT_GT(Records(File("2_ECG.bfd")), 512);
}

TEST_F(TrainingTest, DeviceSilentDuringTheCountdownNeverStartsARecording)
{
    configure = [](FakeTrainingDevice& d) { d.unpluggedAt = 1; };
    RecordingMessageBoxes boxes;
    ScopedMessageBoxes scope(&boxes);
    ASSERT_TRUE(ctl->Begin(sid, "03:00", 1.0f));
    ReadTicks(5);
    ctl->StartClick();
    for (int s = 0; s < 5; ++s) {
        for (int i = 0; i < 10; ++i)
            ReadTick(); // goes on after the stop, as a window's timer would
        ctl->CountdownTick();
    }
    ASSERT_EQ(boxes.requests.size(), 1);
    EXPECT_EQ(boxes.requests[0].text, TrainingTexts().DeviceLost);
    EXPECT_EQ(view.closeRequests, 1);
    EXPECT_FALSE(ctl->IsRecorded());
    ctl->Close();
    EXPECT_FALSE(ctl->Finish());
    EXPECT_TRUE(BfdFiles().isEmpty());
}
