// A monitoring seance on the simulated pulse oximeter through the main window's
// commands: the user picks monitoring, gives a short length, starts the
// recording and lets it run to its end; the seance is then stored as recorded
// and opens in the results view. A seance the user leaves before any sample
// was stored is removed again with its folder.
#include "RoadFixture.h"
#include "common/GrabPicture.h"

#include "platform/core/RtlText.h"
#include "sessions/fmTrainingType.h"
#include "shell/SeanceData.h"

#include <QAction>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <cstring>
#include <optional>
#include <vector>

using namespace pulvex;
using namespace pulvex::fixtures;

namespace {

// The program's seance windows, with what their monitoring window returned.
class ObservedSeanceWindows : public ISeanceWindows {
public:
    ISeanceWindows* Program = nullptr;
    std::optional<bool> Monitoring;

    int ChooseSeanceKind() override { return Program->ChooseSeanceKind(); }
    bool AskMonitoringParameters(QString& time) override
    {
        return Program->AskMonitoringParameters(time);
    }
    bool AskTrainingParameters(QString& time, QString& baseTime, float& level) override
    {
        return Program->AskTrainingParameters(time, baseTime, level);
    }
    bool ExecuteMonitoring(const QString& id, const QString& time) override
    {
        Monitoring = Program->ExecuteMonitoring(id, time);
        return *Monitoring;
    }
    bool ExecuteTraining(const QString& id, const QString& time, const QString& baseTime,
                         float level) override
    {
        return Program->ExecuteTraining(id, time, baseTime, level);
    }
    bool ExecuteGame(const QString& id, const QString& nick) override
    {
        return Program->ExecuteGame(id, nick);
    }
};

struct TRecord {
    float Time;
    float Value;
};

// The records of a signal file: (time, value) pairs after the header's 00 byte.
std::vector<TRecord> ReadRecords(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray all = f.readAll();
    const qsizetype start = all.indexOf('\0') + 1;
    if (start <= 0)
        return {};
    std::vector<TRecord> out(size_t((all.size() - start) / 8));
    std::memcpy(out.data(), all.constData() + start, out.size() * 8);
    return out;
}

class MonitoringRoad : public ProgramRoad {
protected:
    void StartWithParticipant()
    {
        // Slow enough that the user's 50 ms look always finds the recording running.
        ::setenv("QORVEL3_SIMULATOR", "speed=4,hr=66,var=1,seed=7", 1);
        StartProgram();
        observed.Program = window->SeanceWindows;
        window->SeanceWindows = &observed;
        window->ActPatientAdd->trigger();
        window->ENickName->setText("Bob");
        window->EAge->setText("41");
    }

    ObservedSeanceWindows observed;
};

} // namespace

TEST_F(MonitoringRoad, ARecordingRunToItsEndIsStoredAndOpensInTheResultsView)
{
    StartWithParticipant();
    EXPECT_EQ(DeviceKind, dtPPG);

    // The user's part: monitoring, five seconds, some seconds of the live view,
    // start; the window closes by itself at the end.
    QElapsedTimer live;
    bool started = false, grabbed = false, grabbedLive = false;
    QString length;
    QDateTime clicked;
    QTimer user;
    user.setInterval(50);
    QObject::connect(&user, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == fmTrainingType) {
            fmTrainingType->sButton1->click();
        } else if (modal == fmSesDurationMon) {
            fmSesDurationMon->SESessionDuration->setText("00:05");
            fmSesDurationMon->sButton1->click();
        } else if (modal == fmTrainingMon) {
            TTrainingMonController& c = fmTrainingMon->Controller();
            if (!live.isValid())
                live.start();
            // A look at the live view within its first chart window, then the
            // start once the chart has moved on at least once.
            if (!grabbedLive && live.elapsed() > 800) {
                test::GrabPicture(*fmTrainingMon, "road_monitor_live.png");
                grabbedLive = true;
            }
            if (!started && live.elapsed() > 1600) {
                started = true;
                clicked = QDateTime::currentDateTime();
                fmTrainingMon->sbStart->click();
            }
            if (c.IsRecording() && !grabbed && c.Progress() >= 2 && c.IsReading()) {
                test::GrabPicture(*fmTrainingMon, "road_monitor_recording.png");
                grabbed = true;
            }
            length = fmTrainingMon->lTime2->text();
        }
    });
    user.start();
    window->ActSeanceAdd->trigger();
    user.stop();
    const QDateTime closed = QDateTime::currentDateTime();

    for (const MessageRequest& r : boxes.requests)
        ADD_FAILURE() << "unexpected message: " << r.text.toStdString();
    ASSERT_TRUE(started);
    EXPECT_TRUE(grabbedLive);
    EXPECT_TRUE(grabbed);
    ASSERT_TRUE(observed.Monitoring.has_value());
    EXPECT_TRUE(*observed.Monitoring);
    EXPECT_EQ(length, "0:05");
    EXPECT_EQ(fmTrainingMon->lTime1->text(), "0:05");
    EXPECT_FALSE(fmTrainingMon->Controller().IsReading());

    // The seance as recorded, in its node and on disk.
    ASSERT_EQ(window->CourseTV->TopLevelCount(), 1);
    PVirtualNode node = window->CourseTV->FocusedNode();
    ASSERT_EQ(node, window->CourseTV->GetFirst());
    const TSeanceData* seance = window->CourseTV->GetSeanceData(node);
    const QString id = seance->ID;
    EXPECT_EQ(seance->Status, "1");
    EXPECT_EQ(seance->DataType, 0);
    EXPECT_EQ(SeanceValue(id, "DataType"), "0");
    EXPECT_EQ(SeanceValue(id, "Status"), "1");
    const QString date = SeanceValue(id, "Date");
    EXPECT_EQ(date, seance->Date);
    const QDateTime stored = ParseDateTimeText("dd-mm-yyyy hh:nn:ss", date);
    ASSERT_TRUE(stored.isValid()) << date.toStdString();
    // The recording's start, over a second after the seance was made, and before
    // its window closed however busy the machine.
    const QDateTime clickedSecond = clicked.addMSecs(-clicked.time().msec());
    EXPECT_GE(stored, clickedSecond) << date.toStdString();
    EXPECT_LE(stored, closed) << date.toStdString();
    EXPECT_FALSE(QFile::exists(id + "ECG.bfd"));

    // 1000 samples a second from the first sample after the click up to and
    // including elapsed 5 s (the frame counter is the device's clock, so the
    // count does not depend on how fast the frames came).
    const std::vector<TRecord> signal = ReadRecords(id + "PPG.bfd");
    ASSERT_GE(signal.size(), 5000u);
    EXPECT_LE(signal.size(), 5001u);
    EXPECT_EQ(signal.front().Time, 0.0f);
    EXPECT_LE(signal.back().Time, 5.0f);
    EXPECT_GT(signal.back().Time, 4.998f);
    float widest = 0;
    for (size_t i = 1; i < signal.size(); ++i)
        widest = std::max(widest, signal[i].Time - signal[i - 1].Time);
    EXPECT_LT(widest, 0.0015f) << "no sample left out";

    // About 66 beats a minute: five or six beats in 5 s, each with the interval
    // from the beat before. A pulse found just after the click may have its peak
    // a moment before the first sample.
    const std::vector<TRecord> rr = ReadRecords(id + "RR.bfd");
    EXPECT_GE(rr.size(), 4u);
    EXPECT_LE(rr.size(), 7u);
    for (size_t i = 0; i < rr.size(); ++i) {
        EXPECT_GT(rr[i].Time, -0.5f);
        EXPECT_LE(rr[i].Time, 5.0f);
        EXPECT_GT(rr[i].Value, 0.6f);
        EXPECT_LT(rr[i].Value, 1.3f);
        if (i > 0) {
            EXPECT_NEAR(rr[i].Value, rr[i].Time - rr[i - 1].Time, 0.002) << "beat " << i;
        }
    }

    // The results view shows the seance with its beats.
    window->ActionList1Update();
    EXPECT_EQ(window->PageControl1->currentWidget(), window->tsResultsRR);
    EXPECT_TRUE(window->bSesRR[0]->isEnabled());
    ASSERT_TRUE(fmSignalsView);
    EXPECT_EQ(fmSignalsView->Model.PrevSessionID, id);
    EXPECT_EQ(fmSignalsView->Model.RRList.size(), rr.size());
    test::GrabPicture(*window, "road_monitor_main.png");
    QApplication::processEvents();
}

// How the user leaves before anything was stored.
enum class TLeave { LengthCancelled, ClosedInLiveView, ClosedRightAfterStart };

class MonitoringLeftEarly : public MonitoringRoad, public ::testing::WithParamInterface<TLeave> {};

TEST_P(MonitoringLeftEarly, LeavesNoSeanceBehind)
{
    StartWithParticipant();
    const TLeave leave = GetParam();
    QTimer user;
    user.setInterval(50);
    QObject::connect(&user, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == fmTrainingType) {
            fmTrainingType->sButton1->click();
        } else if (modal == fmSesDurationMon) {
            fmSesDurationMon->SESessionDuration->setText("00:05");
            (leave == TLeave::LengthCancelled ? fmSesDurationMon->sButton2
                                              : fmSesDurationMon->sButton1)
                ->click();
        } else if (modal == fmTrainingMon) {
            // No tick in between: not one sample is read after the click.
            if (leave == TLeave::ClosedRightAfterStart)
                fmTrainingMon->sbStart->click();
            fmTrainingMon->close();
        }
    });
    user.start();
    window->ActSeanceAdd->trigger();
    user.stop();

    for (const MessageRequest& r : boxes.requests)
        ADD_FAILURE() << "unexpected message: " << r.text.toStdString();
    if (leave == TLeave::LengthCancelled)
        EXPECT_FALSE(observed.Monitoring.has_value());
    else
        EXPECT_EQ(observed.Monitoring, std::optional<bool>(false));
    EXPECT_EQ(window->CourseTV->TopLevelCount(), 0);
    const TPatientData* patient =
        window->PatientTV->GetPatientData(window->PatientTV->FocusedNode());
    ASSERT_TRUE(patient);
    EXPECT_TRUE(QDir(patient->ID).exists()) << patient->ID.toStdString();
    EXPECT_EQ(QDir(patient->ID).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList());
}

INSTANTIATE_TEST_SUITE_P(Road, MonitoringLeftEarly,
                         ::testing::Values(TLeave::LengthCancelled, TLeave::ClosedInLiveView,
                                           TLeave::ClosedRightAfterStart),
                         [](const ::testing::TestParamInfo<TLeave>& info) {
                             switch (info.param) {
                             case TLeave::LengthCancelled:
                                 return "LengthCancelled";
                             case TLeave::ClosedInLiveView:
                                 return "ClosedInLiveView";
                             default:
                                 return "ClosedRightAfterStart";
                             }
                         });
