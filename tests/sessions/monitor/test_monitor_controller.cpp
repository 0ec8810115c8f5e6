// A monitoring seance on a simulated clock: 100 ms read ticks over a fake device,
// writing real .bfd files into a temporary seance folder.
#include "sessions/SessionControllerFixture.h"

#include "platform/core/MessageBoxes.h"
#include "sessions/SessionRecords.h"
#include "sessions/monitor/TrainingMonController.h"
#include "shell/BFDFile.h"
#include "shell/Paths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pulvex;

namespace {

class CountingView : public IMonitorView {
public:
    void CloseRequested() override { ++closeRequests; }
    void SignalSwept() override { ++sweeps; }
    int closeRequests = 0;
    int sweeps = 0;
};

class MonitorTest : public SessionControllerFixture {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(MakeSeanceFolder());
        oldKind = DeviceKind;
        oldL = IsECGDeviceL;
        DeviceKind = dtECG;
        IsECGDeviceL = false;
        TTrainingMonEnvironment env;
        FillEnvironment(env, [this](TDeviceKind kind, FakeTrainingDevice& d) {
            d.openResult = attached.contains(kind);
        });
        env.OptionsFileName = tmp.filePath(QStringLiteral("options.ini"));
        ctl = std::make_unique<TTrainingMonController>(std::move(env));
        ctl->SetView(&view);
    }
    void TearDown() override
    {
        DeviceKind = oldKind;
        IsECGDeviceL = oldL;
    }

    void ReadTick()
    {
        dev->Advance(0.1);
        ctl->ReadTick();
    }
    void ReadTicks(int n)
    {
        for (int i = 0; i < n && ctl->IsReading(); ++i)
            ReadTick();
    }
    static std::pair<float, float> Record(const QString& path, qsizetype i)
    {
        TBFDMapping* m = OpenBFDMapping(path);
        if (!m)
            return {-1, -1};
        const std::pair<float, float> r{m->Time(i), m->Value(i)};
        CloseBFDMapping(m);
        return r;
    }

    QList<TDeviceKind> attached{dtECG};
    CountingView view;
    std::unique_ptr<TTrainingMonController> ctl;
    TDeviceKind oldKind{};
    bool oldL{};
};

} // namespace

TEST_F(MonitorTest, FiveMinutesStoreEverySampleUpToThreeHundredSeconds)
{
    // Beats every 0.75 s: 384 samples, so the last one falls exactly on 300 s.
    configure = [](FakeTrainingDevice& d) {
        d.rr = [](double) { return 0.75f; };
        d.nextBeat = 0.75;
    };
    ASSERT_TRUE(ctl->Begin(sid, "05:00"));
    EXPECT_EQ(ctl->LengthText(), "5:00");
    ReadTicks(73); // live view: shown on the device's time, nothing stored
    EXPECT_TRUE(BfdFiles().isEmpty());
    EXPECT_GT(view.sweeps, 0);
    EXPECT_FALSE(ctl->IsRecorded());

    ctl->StartClick();
    EXPECT_TRUE(ctl->IsRecorded());
    EXPECT_FALSE(ctl->IsRecording());
    EXPECT_EQ(ctl->StartButtonText(), TrainingTexts().BtnStart2);
    const int64_t first = dev->next;
    ReadTick();
    EXPECT_TRUE(ctl->IsRecording());
    EXPECT_EQ(SeanceStartTime, QDateTime(QDate(2024, 1, 1), QTime(10, 0)).addSecs(1));
    while (ctl->IsReading())
        ReadTick();

    EXPECT_EQ(view.closeRequests, 1);
    EXPECT_EQ(ctl->ElapsedText(), "5:00");
    EXPECT_EQ(dev->next, first + 300 * 512 + 2);
    ctl->Close();
    EXPECT_TRUE(ctl->Finish());
    EXPECT_EQ(BfdFiles(), QStringList({"ECG.bfd", "RR.bfd"}));
    // Elapsed 0 to 300 s inclusive at 512 per second; the sample past 300 s is kept nowhere.
    const QString ecg = sid + "ECG.bfd";
    ASSERT_EQ(Records(ecg), 300 * 512 + 1);
    EXPECT_EQ(Record(ecg, 0).first, 0.0f);
    EXPECT_EQ(Record(ecg, 300 * 512).first, 300.0f);
    // Beats on the multiples of 384 samples within the recorded ones.
    const int64_t last = first + 300 * 512;
    const int64_t beats = last / 384 - (first - 1) / 384;
    const QString rr = sid + "RR.bfd";
    ASSERT_EQ(Records(rr), beats);
    EXPECT_EQ(Record(rr, 0).second, 0.75f);
    EXPECT_EQ(nowCalls, 1);
}

// The samples are buffered, but every read tick's records are in the file when the
// tick ends: a crash loses at most one tick.
TEST_F(MonitorTest, EachReadTickReachesTheSignalFileWhole)
{
    ASSERT_TRUE(ctl->Begin(sid, "05:00"));
    ctl->StartClick();
    ReadTick();
    ASSERT_TRUE(ctl->IsRecording());
    ExpectEachTickInFile(sid + "ECG.bfd", [this] { ReadTick(); });
    ctl->Close();
}

TEST_F(MonitorTest, ZeroLengthStoresTheFirstSampleOnly)
{
    ASSERT_TRUE(ctl->Begin(sid, "00:00"));
    ctl->StartClick();
    ReadTick();
    EXPECT_FALSE(ctl->IsReading());
    EXPECT_EQ(view.closeRequests, 1);
    ctl->Close();
    EXPECT_TRUE(ctl->Finish());
    EXPECT_EQ(Records(sid + "ECG.bfd"), 1);
}

TEST_F(MonitorTest, StartThenCloseBeforeAnySampleIsNoRecording)
{
    ASSERT_TRUE(ctl->Begin(sid, "05:00"));
    ReadTicks(5);
    ctl->StartClick();
    ctl->Close();
    EXPECT_FALSE(ctl->Finish());
    EXPECT_TRUE(BfdFiles().isEmpty());
    EXPECT_EQ(nowCalls, 0);
}

TEST_F(MonitorTest, SecondClickStopsAndKeepsWhatWasRecorded)
{
    ASSERT_TRUE(ctl->Begin(sid, "05:00"));
    ctl->StartClick();
    ReadTicks(20);
    const int64_t read = dev->next;
    ctl->StartClick();
    EXPECT_EQ(view.closeRequests, 1);
    ctl->Close();
    EXPECT_TRUE(dev->closed);
    EXPECT_TRUE(ctl->Finish());
    EXPECT_EQ(Records(sid + "ECG.bfd"), read);
}

TEST_F(MonitorTest, NoDeviceWarnsAndReturnsFalse)
{
    attached.clear();
    RecordingMessageBoxes boxes;
    ScopedMessageBoxes scope(&boxes);
    EXPECT_FALSE(ctl->Begin(sid, "05:00"));
    ASSERT_EQ(boxes.requests.size(), 1);
    EXPECT_EQ(boxes.requests[0].text, TrainingTexts().DeviceInitError);
    EXPECT_EQ(boxes.requests[0].buttons, mbCancel);
    EXPECT_EQ(boxes.requests[0].kind, MsgKind::Warning);
    EXPECT_FALSE(ctl->Finish());
}

TEST_F(MonitorTest, PulseOximeterFoundRecordsPPGWithoutDetectorSettings)
{
    attached = {dtPPG};
    settings.values["Training.Algorithm.Manual"] = "1";
    ASSERT_TRUE(ctl->Begin(sid, "00:01"));
    EXPECT_EQ(ctl->Kind(), dtPPG);
    EXPECT_TRUE(setups.isEmpty());
    ctl->StartClick();
    ReadTicks(20);
    ctl->Close();
    EXPECT_TRUE(ctl->Finish());
    EXPECT_EQ(BfdFiles(), QStringList({"PPG.bfd", "RR.bfd"}));
    EXPECT_EQ(Records(sid + "PPG.bfd"), 513);
}

TEST_F(MonitorTest, SettingsComeFromTheParticipantAndGoBack)
{
    settings.values = {
        {"Training.Scale.Minimum", "-300"},      {"Training.Scale.Maximum", "600"},
        {"Training.Scale.Time", "2.5"},          {"Training.Algorithm.Manual", "1"},
        {"Training.Algorithm.Threshold", "150"}, {"Training.Algorithm.SkipTime", "350"}};
    ASSERT_TRUE(ctl->Begin(sid, "05:00"));
    EXPECT_EQ(setups, QStringList({"1 150 350"}));
    EXPECT_EQ(ctl->ScaleMin(), -300.0f);
    EXPECT_EQ(ctl->ScaleMax(), 600.0f);
    EXPECT_DOUBLE_EQ(ctl->SignalAxisMax() - ctl->SignalAxisMin(), 2.5);
    ctl->SetAlgorithm(false, 120, 300);
    ctl->SetScaleInterval(4);
    ctl->SaveSettings();
    EXPECT_EQ(settings.values["Training.Algorithm.Manual"], "0");
    EXPECT_EQ(settings.values["Training.Algorithm.Threshold"], "120");
    EXPECT_EQ(settings.values["Training.Scale.Time"], "4");
    EXPECT_EQ(settings.updates, 1);
    EXPECT_FALSE(settings.values.contains("Training.Scale.Time2"));
}

TEST_F(MonitorTest, SweepRescalesOnlyWhenAutomaticAndThePeakLeavesTheBand)
{
    struct Case {
        bool autoScale;
        double amplitude;
        float min, max;
    };
    const Case cases[] = {
        {true, 100, -200, 200}, // below 30 % of 800
        {true, 300, -800, 800}, // between 240 and 560: kept
        {true, 700, -1400, 1400},
        {false, 100, -800, 800},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.amplitude);
        configure = [&](FakeTrainingDevice& d) {
            d.signal = [a = c.amplitude](double ts) { return float(ts < 0.5 ? a : -a / 2); };
        };
        ASSERT_TRUE(ctl->Begin(sid, "05:00"));
        ctl->SetScaleAuto(c.autoScale);
        ReadTicks(51); // the first window of 5 s ends
        EXPECT_EQ(ctl->ScaleMin(), c.min);
        EXPECT_EQ(ctl->ScaleMax(), c.max);
        EXPECT_DOUBLE_EQ(ctl->SignalAxisMin(), 5);
        ctl->Close();
        ctl->Finish();
    }
}

TEST_F(MonitorTest, FileThatCannotBeCreatedStopsWithOneBoxAndNoSeance)
{
    for (const QString& name : {QStringLiteral("ECG"), QStringLiteral("RR")}) {
        SCOPED_TRACE(name.toStdString());
        RecordingMessageBoxes boxes;
        ScopedMessageBoxes scope(&boxes);
        files.failCreate = name;
        view.closeRequests = 0;
        ASSERT_TRUE(ctl->Begin(sid, "05:00"));
        ReadTicks(3);
        ctl->StartClick();
        ReadTicks(10);
        EXPECT_FALSE(ctl->IsReading());
        EXPECT_EQ(view.closeRequests, 1);
        ASSERT_EQ(boxes.requests.size(), 1);
        EXPECT_EQ(boxes.requests[0].kind, MsgKind::Error);
        EXPECT_TRUE(boxes.requests[0].text.contains(QDir::toNativeSeparators(sid + name + ".bfd")));
        EXPECT_TRUE(boxes.requests[0].text.endsWith(TrainingTexts().RecordingNone));
        ctl->Close();
        EXPECT_FALSE(ctl->Finish());
        // No signal file is left without its beat file.
        EXPECT_TRUE(BfdFiles().isEmpty());
        EXPECT_EQ(boxes.requests.size(), 1);
    }
}

TEST_F(MonitorTest, DiskFullMidRecordingStopsBothFilesAndKeepsWhatWasWritten)
{
    RecordingMessageBoxes boxes;
    ScopedMessageBoxes scope(&boxes);
    ASSERT_TRUE(ctl->Begin(sid, "05:00"));
    ctl->StartClick();
    ReadTicks(20);
    files.writesLeft = 5000;
    ReadTicks(200);
    EXPECT_FALSE(ctl->IsReading());
    EXPECT_EQ(view.closeRequests, 1);
    ASSERT_EQ(boxes.requests.size(), 1);
    EXPECT_TRUE(boxes.requests[0].text.endsWith(TrainingTexts().RecordingKept));
    ctl->Close();
    EXPECT_TRUE(ctl->Finish());
    EXPECT_EQ(boxes.requests.size(), 1);

    const QString ecg = sid + "ECG.bfd";
    const QString rr = sid + "RR.bfd";
    const qsizetype samples = Records(ecg);
    const qsizetype beats = Records(rr);
    EXPECT_EQ(samples + beats, files.written);
    EXPECT_EQ(files.writesLeft, 0);
    // The beat file never runs past the signal file.
    EXPECT_LE(Record(rr, beats - 1).first, Record(ecg, samples - 1).first);
    EXPECT_GT(Record(ecg, samples - 1).first, 10);
}

TEST_F(MonitorTest, DeviceSilentForTwoSecondsStopsWithOneBox)
{
    configure = [](FakeTrainingDevice& d) { d.unpluggedAt = 10; };
    for (bool recording : {false, true}) {
        SCOPED_TRACE(recording);
        RecordingMessageBoxes boxes;
        ScopedMessageBoxes scope(&boxes);
        view.closeRequests = 0;
        ASSERT_TRUE(ctl->Begin(sid, "05:00"));
        if (recording)
            ctl->StartClick();
        ReadTicks(119); // the last sample came at 10 s; 1.9 s of silence
        EXPECT_TRUE(ctl->IsReading());
        EXPECT_TRUE(boxes.requests.isEmpty());
        ReadTick();
        EXPECT_FALSE(ctl->IsReading());
        EXPECT_EQ(view.closeRequests, 1);
        ReadTicks(50);
        ASSERT_EQ(boxes.requests.size(), 1);
        const TTrainingCommonTexts& t = TrainingTexts();
        EXPECT_EQ(boxes.requests[0].text,
                  recording ? t.DeviceLost + "\r\n" + t.RecordingKept : t.DeviceLost);
        ctl->Close();
        EXPECT_EQ(ctl->Finish(), recording);
        EXPECT_EQ(Records(sid + "ECG.bfd"), recording ? 10 * 512 : -1);
    }
}
