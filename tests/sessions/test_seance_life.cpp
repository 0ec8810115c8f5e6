// The life every seance controller shares, on a bare controller of its own: the tick's
// end that puts what was read on the disk, and the failures, the silent device, the
// device that does not open and the close, each told in one box.
#include "sessions/SessionControllerFixture.h"

#include "platform/core/MessageBoxes.h"
#include "platform/core/SafeFormat.h"
#include "sessions/SeanceLife.h"
#include "sessions/TrainingCommon.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace pulvex;

namespace {

class BareSeance : public TSeanceLife {
public:
    BareSeance(ISessionFiles* files, qint64* clock) : TSeanceLife(files, [clock] { return *clock; })
    {
    }
    bool Begin(const QString& sid)
    {
        m_sid = sid;
        m_device = std::make_unique<FakeTrainingDevice>();
        m_device->openResult = deviceOpens;
        return StartReading();
    }
    bool Record() { return CreateSessionFile(m_dhRR, m_rrFile, QStringLiteral("RR")); }
    bool Write(int n)
    {
        for (int i = 0; i < n; ++i)
            if (!WriteRecord(m_dhRR, m_rrFile, 0.8f, float(i)))
                return false;
        return true;
    }
    void EndSeance() { m_reading = false; }
    // The tick's end as every seance ends it.
    bool EndTick(bool readAny, bool watchSilence)
    {
        return EndReadTick(readAny, watchSilence) && !CloseWhenEnded();
    }
    bool Finish() override
    {
        FinishDevice();
        return false;
    }
    void ReadTick() override {}
    void StartClick() override {}

    bool deviceOpens = true;
    int closeRequests = 0;
    bool usable = true;
    std::unique_ptr<FakeTrainingDevice> m_device;

protected:
    void Changed() override {}
    void AskToClose() override { ++closeRequests; }
    TDeviceBase* SeanceDevice() const override { return m_device.get(); }
    void ReleaseDevice() override { m_device.reset(); }
    bool HasUsableRecording() const override { return usable; }
};

class SeanceLifeTest : public SessionControllerFixture {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(MakeSeanceFolder()); }
    qint64 clock = 0;
};

} // namespace

TEST_F(SeanceLifeTest, TheTicksEndPutsItsRecordsOnTheDiskOrStopsTheSeanceInOneBox)
{
    const TTrainingCommonTexts& t = TrainingTexts();
    const QString fileError = SafeFormat(
        t.FileError, QDir::toNativeSeparators(tmp.path() + "/Testblock2024-01-01-10-00-00/RR.bfd"));
    const struct {
        const char* what;
        bool failFlush;
        bool readAny;
        bool watchSilence;
        bool endedByTheTick;
        bool goesOn;
        QString box; // empty: none
    } cases[] = {
        {"records reach the disk", false, true, true, false, true, {}},
        {"a refused flush", true, true, true, false, false, fileError + "\r\n" + t.RecordingKept},
        {"a silent device", false, false, true, false, false,
         t.DeviceLost + "\r\n" + t.RecordingKept},
        {"silence not watched", false, false, false, false, true, {}},
        {"the tick ended the seance", false, true, true, true, false, {}},
        // Reading had stopped already: the box alone would leave the window open.
        {"ended and a refused flush", true, true, true, true, false,
         fileError + "\r\n" + t.RecordingKept},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingMessageBoxes boxes;
        ScopedMessageBoxes scope(&boxes);
        files.failFlush = false;
        BareSeance s(&files, &clock);
        ASSERT_TRUE(s.Begin(sid));
        ASSERT_TRUE(s.Record());
        const qint64 header = QFileInfo(sid + "RR.bfd").size();
        ASSERT_TRUE(s.Write(10));
        clock += TSeanceLife::DeviceSilenceMs;
        files.failFlush = c.failFlush;
        if (c.endedByTheTick)
            s.EndSeance();
        EXPECT_EQ(s.EndTick(c.readAny, c.watchSilence), c.goesOn);
        EXPECT_EQ(s.IsReading(), c.goesOn);
        EXPECT_EQ(s.closeRequests, c.goesOn ? 0 : 1);
        EXPECT_EQ(s.Failed(), !c.box.isEmpty());
        if (c.box.isEmpty()) {
            EXPECT_TRUE(boxes.requests.isEmpty());
        } else {
            ASSERT_EQ(boxes.requests.size(), 1);
            EXPECT_EQ(boxes.requests[0].text, c.box);
            EXPECT_EQ(boxes.requests[0].kind, MsgKind::Error);
        }
        if (!c.failFlush) {
            EXPECT_EQ(QFileInfo(sid + "RR.bfd").size(), header + 10 * 8);
        }
        // A second failure in the same seance adds no box.
        files.failFlush = true;
        s.Close();
        EXPECT_LE(boxes.requests.size(), 1);
        EXPECT_EQ(s.closeRequests, c.goesOn ? 0 : 1);
        files.failFlush = false;
        QFile::remove(sid + "RR.bfd");
    }
}

TEST_F(SeanceLifeTest, ADeviceThatDoesNotOpenAndTheClose)
{
    RecordingMessageBoxes boxes;
    ScopedMessageBoxes scope(&boxes);
    BareSeance s(&files, &clock);
    s.deviceOpens = false;
    EXPECT_FALSE(s.Begin(sid));
    EXPECT_EQ(s.m_device, nullptr);
    EXPECT_FALSE(s.IsReading());
    ASSERT_EQ(boxes.requests.size(), 1);
    EXPECT_EQ(boxes.requests[0].text, TrainingTexts().DeviceInitError);
    EXPECT_EQ(boxes.requests[0].buttons, mbCancel);

    // The close stops the reading, closes the device and the file, and tells a file
    // that could not take what it was given; the window is closing already.
    s.deviceOpens = true;
    ASSERT_TRUE(s.Begin(sid));
    ASSERT_TRUE(s.Record());
    ASSERT_TRUE(s.Write(3));
    files.writesLeft = 0;
    EXPECT_FALSE(s.Write(1));
    FakeTrainingDevice* device = s.m_device.get();
    s.Close();
    EXPECT_FALSE(s.IsReading());
    EXPECT_TRUE(device->closed);
    EXPECT_EQ(s.closeRequests, 0);
    ASSERT_EQ(boxes.requests.size(), 2);
    EXPECT_TRUE(boxes.requests[1].text.startsWith(
        SafeFormat(TrainingTexts().FileError, QDir::toNativeSeparators(sid + "RR.bfd"))));
    EXPECT_EQ(Records(sid + "RR.bfd"), 3);
    s.Finish();
    EXPECT_EQ(s.m_device, nullptr);
}
