#pragma once
// What the training and the monitoring controller tests stand on: a seance folder
// in a temporary directory, the fake device the controller creates (shaped by
// `configure`), real .bfd files that can be made to fail, a fake participant
// record, the detector setups asked for, a date clock that moves on one second at
// each reading and a steady clock that is the device's own.
#include "sessions/FakeParticipantSettings.h"
#include "sessions/FakeTrainingDevice.h"

#include "sessions/SessionRecords.h"
#include "sessions/TrainingPorts.h"
#include "shell/BFDFile.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

// Real .bfd files that fail on purpose: the create of one named file, every write
// after a number of records, or the flush, as on a disk that fills up.
class FailingSessionFiles : public pulvex::TBFDSessionFiles {
public:
    int Create(const QString& seanceID, const QString& fileName) override
    {
        return fileName == failCreate ? -1 : TBFDSessionFiles::Create(seanceID, fileName);
    }
    bool Write(int handle, float value, float time) override
    {
        if (writesLeft == 0)
            return false;
        if (writesLeft > 0)
            --writesLeft;
        const bool ok = TBFDSessionFiles::Write(handle, value, time);
        written += ok;
        return ok;
    }
    // A disk that fills up while the records wait in memory: only the flush tells.
    bool Flush(int handle) override { return !failFlush && TBFDSessionFiles::Flush(handle); }
    QString failCreate;     // e.g. "RR" or "2_ECG"
    qint64 writesLeft = -1; // records that still fit; -1: no end
    bool failFlush = false;
    qint64 written = 0;
};

class SessionControllerFixture : public ::testing::Test {
protected:
    void MakeSeanceFolder()
    {
        ASSERT_TRUE(tmp.isValid());
        sid = tmp.path() + QStringLiteral("/Testblock2024-01-01-10-00-00/");
        ASSERT_TRUE(QDir().mkpath(sid));
    }
    // The fakes into `env`; `created` sees each device made, with the kind asked for,
    // before `configure` shapes it.
    void FillEnvironment(pulvex::TSessionEnvironment& env,
                         std::function<void(pulvex::TDeviceKind, FakeTrainingDevice&)> created)
    {
        env.Devices.Create = [this, created](pulvex::TDeviceKind kind) {
            auto d = std::make_unique<FakeTrainingDevice>();
            created(kind, *d);
            dev = d.get();
            configure(*d);
            return d;
        };
        env.Devices.SetupECG = [this](pulvex::TDeviceBase&, bool manual, float thresh, float skip) {
            setups.append(QStringLiteral("%1 %2 %3").arg(manual).arg(thresh).arg(skip));
        };
        env.Files = &files;
        env.Settings = &settings;
        env.Now = [this] { return QDateTime(QDate(2024, 1, 1), QTime(10, 0)).addSecs(++nowCalls); };
        env.ClockMs = [this] { return dev ? qint64(std::llround(dev->clock * 1000)) : 0; };
    }

    static qsizetype Records(const QString& path)
    {
        pulvex::TBFDMapping* m = pulvex::OpenBFDMapping(path);
        if (!m)
            return -1;
        const qsizetype n = m->Count;
        pulvex::CloseBFDMapping(m);
        return n;
    }
    // Each of a few read ticks leaves every sample it read in the signal file.
    void ExpectEachTickInFile(const QString& file, const std::function<void()>& readTick)
    {
        for (int tick = 0; tick < 5; ++tick) {
            const qint64 before = QFileInfo(file).size();
            const int64_t next = dev->next;
            readTick();
            ASSERT_GT(dev->next, next);
            EXPECT_EQ(QFileInfo(file).size() - before, 8 * (dev->next - next)) << "tick " << tick;
        }
    }
    QStringList BfdFiles() const { return QDir(sid).entryList({"*.bfd"}, QDir::Files, QDir::Name); }

    std::function<void(FakeTrainingDevice&)> configure = [](FakeTrainingDevice&) {};
    QTemporaryDir tmp;
    QString sid;
    FakeTrainingDevice* dev = nullptr;
    FailingSessionFiles files;
    FakeParticipantSettings settings;
    QStringList setups;
    int nowCalls = 0;
};
