#pragma once
// What the training and the monitoring controller tests stand on: a seance folder
// in a temporary directory, the fake device the controller creates (shaped by
// `configure`), real .bfd files, a fake participant record, the detector setups
// asked for, and a clock that moves on one second at each reading.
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

#include <functional>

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
    pulvex::TBFDSessionFiles files;
    FakeParticipantSettings settings;
    QStringList setups;
    int nowCalls = 0;
};
