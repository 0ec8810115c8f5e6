// The monitoring window over an accelerated ECG stream: detection, the live view, a
// click, a recording with a picture taken for a look, and a stop; then a click and a
// close before any sample; then the built driver's pulse oximeter unplugged mid-recording.
#include "sessions/AcceleratedDevice.h"

#include "platform/core/MessageBoxes.h"
#include "plots/SignalPlot.h"
#include "sessions/SessionRecords.h"
#include "sessions/monitor/fmTrainingMon.h"
#include "shell/BFDFile.h"
#include "shell/Paths.h"
#include "shell/lang/LangTables.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

using namespace pulvex;

namespace {

// An ECG device running `speed` times faster than the wall clock, or one that never
// delivers a sample (speed 0).
std::unique_ptr<TDeviceBase> AcceleratedECGDevice(double speed)
{
    return std::make_unique<AcceleratedDevice>(
        speed, 0.82, 0.07, 7.0,
        [](double ts, double x, double) {
            auto g = [x](double at, double w, double a) {
                return a * std::exp(-std::pow((x - at) / w, 2));
            };
            return float(g(0.10, 0.025, 90) + g(0.18, 0.008, -60) + g(0.20, 0.009, 620) +
                         g(0.22, 0.009, -140) + g(0.45, 0.05, 160) +
                         8 * std::sin(2 * M_PI * 0.3 * ts));
        },
        [](double x, double) { return x >= 0.20; });
}

class MonitorWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetAppDir(PULVEX_APP_DIR);
        InitLanguage(PULVEX_APP_DIR);
        InitTrainingCommon();
        ASSERT_TRUE(tmp.isValid());
        sid = tmp.path() + "/Testblock2024-02-02-09-30-00/";
        ASSERT_TRUE(QDir().mkpath(sid));
        oldKind = DeviceKind;
        oldL = IsECGDeviceL;
        DeviceKind = dtECG;
        IsECGDeviceL = false;
    }
    void TearDown() override
    {
        FinalizeLanguage();
        DeviceKind = oldKind;
        IsECGDeviceL = oldL;
    }
    void Use(TfmTrainingMon& w, double speed)
    {
        TTrainingMonEnvironment env;
        env.Devices.Create = [speed](TDeviceKind) { return AcceleratedECGDevice(speed); };
        env.Files = &files;
        env.OptionsFileName = tmp.filePath("options.ini");
        w.SetEnvironment(std::move(env));
    }

    QTemporaryDir tmp;
    QString sid;
    TBFDSessionFiles files;
    TDeviceKind oldKind{};
    bool oldL{};
};

} // namespace

TEST_F(MonitorWindowTest, RecordsAndStopsWithPictureTaken)
{
    TfmTrainingMon w;
    Use(w, 4);
    const QString grabs = QStringLiteral(PULVEX_BINARY_DIR "/grabs");
    QDir().mkpath(grabs);
    QTimer::singleShot(300, &w, [&] {
        w.setWindowState(Qt::WindowNoState);
        w.resize(1280, 720);
        EXPECT_FALSE(QFile::exists(sid + "ECG.bfd")); // the live view stores nothing
        // A double click: the second click would stop the recording it started.
        w.sbStart->click();
        w.sbStart->click();
    });
    QTimer::singleShot(2600, &w, [&] {
        w.bSetup->click();
        EXPECT_TRUE(w.Controller().IsRecording());
        EXPECT_EQ(w.sbStart->text(), TrainingTexts().BtnStart2);
        EXPECT_TRUE(w.sGroupBox2->isVisible());
        EXPECT_GT(w.Chart1->pointCount(), 100u);
    });
    QTimer::singleShot(2800, &w, [&] {
        EXPECT_TRUE(w.grab().save(grabs + "/monitor_recording.png"));
        w.sbStart->click(); // stops and closes while recording
    });
    EXPECT_TRUE(w.Execute(sid, "05:00"));
    EXPECT_FALSE(w.Timer1.isActive());
    EXPECT_TRUE(QFile::exists(sid + "ECG.bfd"));
    EXPECT_TRUE(QFile::exists(sid + "RR.bfd"));
}

TEST_F(MonitorWindowTest, StartThenCloseBeforeAnySampleReturnsFalse)
{
    TfmTrainingMon w;
    Use(w, 0);
    QTimer::singleShot(200, &w, [&] {
        w.sbStart->click();
        w.close();
    });
    EXPECT_FALSE(w.Execute(sid, "05:00"));
    EXPECT_TRUE(QDir(sid).entryList(QDir::Files).isEmpty());
}

TEST_F(MonitorWindowTest, NoDeviceWarnsWithoutShowingTheWindow)
{
    RecordingMessageBoxes boxes;
    ScopedMessageBoxes scope(&boxes);
    TfmTrainingMon w;
    TTrainingMonEnvironment env;
    env.Devices.Create = [](TDeviceKind) { return std::unique_ptr<TDeviceBase>(); };
    env.OptionsFileName = tmp.filePath("options.ini");
    w.SetEnvironment(std::move(env));
    EXPECT_FALSE(w.Execute(sid, "05:00"));
    ASSERT_EQ(boxes.requests.size(), 1);
    EXPECT_EQ(boxes.requests[0].text, TrainingTexts().DeviceInitError);
    EXPECT_FALSE(w.isVisible());
}

TEST_F(MonitorWindowTest, PulseOximeterFoundShowsItsScaleAndNoDetector)
{
    TfmTrainingMon w;
    TTrainingMonEnvironment env;
    env.Devices.Create = [](TDeviceKind kind) {
        return kind == dtPPG ? AcceleratedECGDevice(1) : std::unique_ptr<TDeviceBase>();
    };
    env.OptionsFileName = tmp.filePath("options.ini");
    w.SetEnvironment(std::move(env));
    QTimer::singleShot(300, &w, [&] {
        EXPECT_FALSE(w.sGroupBox2->isVisibleTo(&w));
        EXPECT_EQ(w.sGroupBox1->title(), TrainingTexts().LblPPGScale.trimmed());
        EXPECT_TRUE(w.Chart1->title().startsWith(GetLangText("tf_mon.chart_ecg.tt.ppg", "")));
        w.close();
    });
    EXPECT_FALSE(w.Execute(sid, "05:00"));
    EXPECT_EQ(DeviceKind, dtPPG);
}

// The program's own device objects over the built driver: a device that does not open
// says, below the usual line, what the user can do about it.
TEST_F(MonitorWindowTest, ADeviceThatDoesNotOpenTellsWhyOnASecondLine)
{
    QTemporaryDir appDir;
    ASSERT_TRUE(QFile::copy(PULVEX_APP_DIR "/qorvel_v3.so", appDir.filePath("qorvel_v3.so")));
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(appDir.path().toStdString());
    DeviceKind = dtPPG;
    IsEmulationDevice = false;
    const struct {
        const char* config;
        bool pointsToTheRule;
    } cases[] = {{"fault=nobridge", false}, {"fault=open", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.config);
        ::setenv("QORVEL3_SIMULATOR", c.config, 1);
        RecordingMessageBoxes boxes;
        ScopedMessageBoxes scope(&boxes);
        TfmTrainingMon w;
        SetAppDir(appDir.path());
        EXPECT_FALSE(w.Execute(sid, "05:00"));
        ASSERT_EQ(boxes.requests.size(), 1);
        const QStringList lines = boxes.requests[0].text.split("\r\n");
        ASSERT_EQ(lines.size(), 2) << boxes.requests[0].text.toStdString();
        EXPECT_EQ(lines[0], TrainingTexts().DeviceInitError);
        EXPECT_TRUE(lines[1].contains("USB")) << lines[1].toStdString();
        EXPECT_EQ(lines[1].contains("README"), c.pointsToTheRule) << lines[1].toStdString();
    }
    ::unsetenv("QORVEL3_SIMULATOR");
    std::filesystem::current_path(previous);
    SetAppDir(PULVEX_APP_DIR);
}

// The program's own device objects over the built driver, whose simulated pulse oximeter is
// unplugged two seconds into the recording: one box, the window closes itself, what was
// recorded is kept, and the driver logged the loss once.
TEST_F(MonitorWindowTest, UnpluggedDeviceStopsWithOneBoxAndKeepsTheRecording)
{
    QTemporaryDir appDir;
    ASSERT_TRUE(QFile::copy(PULVEX_APP_DIR "/qorvel_v3.so", appDir.filePath("qorvel_v3.so")));
    // The driver writes its log into the current folder.
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(appDir.path().toStdString());
    ::setenv("QORVEL3_SIMULATOR", "speed=2,fault=unplug:5000", 1);
    DeviceKind = dtPPG;
    IsEmulationDevice = false;
    RecordingMessageBoxes boxes;
    ScopedMessageBoxes scope(&boxes);
    {
        TfmTrainingMon w; // the program's device objects, files and settings
        SetAppDir(appDir.path());
        QTimer::singleShot(200, &w, [&] { w.sbStart->click(); });
        QTimer::singleShot(20000, &w, [&] {
            ADD_FAILURE() << "the window did not close within 20 s";
            w.close();
        });
        QElapsedTimer wall;
        wall.start();
        EXPECT_TRUE(w.Execute(sid, "05:00"));
        // 2.5 s of stream at twice the speed, then 2 s of silence.
        EXPECT_GT(wall.elapsed(), 3500);
        EXPECT_FALSE(w.Timer1.isActive());
    }
    ASSERT_EQ(boxes.requests.size(), 1);
    const TTrainingCommonTexts& t = TrainingTexts();
    EXPECT_EQ(boxes.requests[0].text, t.DeviceLost + "\r\n" + t.RecordingKept);
    TBFDMapping* ppg = OpenBFDMapping(sid + "PPG.bfd");
    ASSERT_NE(ppg, nullptr);
    EXPECT_GT(ppg->Count, 1000);
    CloseBFDMapping(ppg);

    QFile log(appDir.filePath("qorvel_v3_0.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(log.readAll().count("thread function error: FT_Read returned"), 1);
    ::unsetenv("QORVEL3_SIMULATOR");
    std::filesystem::current_path(previous);
    SetAppDir(PULVEX_APP_DIR);
}
