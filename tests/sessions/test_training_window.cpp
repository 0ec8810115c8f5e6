// The training window over an accelerated pulse-wave stream: a click, the countdown,
// a session recording past its first 15 s, then pictures of both tabs for a look.
#include "sessions/AcceleratedDevice.h"

#include "plots/BarPlot.h"
#include "sessions/SessionRecords.h"
#include "shell/BFDFile.h"
#include "sessions/fmSesMessage.h"
#include "sessions/fmTraining.h"
#include "sessions/fmTrainingMini.h"
#include "shell/Paths.h"
#include "shell/lang/LangTables.h"

#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

using namespace pulvex;

namespace {

// A pulse oximeter running `speed` times faster than the wall clock: pulse waves
// with a breathing rhythm in their intervals.
std::unique_ptr<TDeviceBase> AcceleratedPulseDevice(double speed)
{
    return std::make_unique<AcceleratedDevice>(
        speed, 0.86, 0.09, 9.0,
        [](double, double x, double rr) {
            const double ph = x / rr;
            const double wave = std::exp(-std::pow((ph - 0.16) / 0.08, 2)) +
                                0.38 * std::exp(-std::pow((ph - 0.46) / 0.1, 2));
            return 620 * wave - 260;
        },
        [](double x, double rr) { return x / rr >= 0.16; });
}

} // namespace

TEST(TrainingWindow, RecordsFromAnAcceleratedStreamAndShowsBothTabs)
{
    SetAppDir(PULVEX_APP_DIR);
    InitLanguage(PULVEX_APP_DIR);
    InitTrainingCommon();
    QTemporaryDir tmp;
    const QString sid = tmp.path() + "/Testblock2024-02-02-09-30-00/";
    ASSERT_TRUE(QDir().mkpath(sid));
    DeviceKind = dtPPG;

    fmSesMessage = new TfmSesMessage();
    TfmTraining w;
    TBFDSessionFiles files;
    TTrainingEnvironment env;
    env.Devices.Create = [](TDeviceKind) { return AcceleratedPulseDevice(10); };
    env.Files = &files;
    env.SesMessage = fmSesMessage;
    w.SetEnvironment(std::move(env));
    w.SetCountdownInterval(100);
    ASSERT_GT(w.Controller().RoseCount(), 1)
        << "the pictures are laid into " PULVEX_APP_DIR "/Pics";

    const QString grabs = QStringLiteral(PULVEX_BINARY_DIR "/grabs");
    QDir().mkpath(grabs);
    bool mediaShown = false;
    QTimer::singleShot(200, &w, [&] {
        w.setWindowState(Qt::WindowNoState);
        w.resize(1280, 800);
        w.sbStart->click();
    });
    // The threshold line held 40 pixels higher across several read ticks.
    BarPlot* bar = w.ChartBarRR;
    const int barLine = 1; // the bar chart's only line
    double before = 0, dragged = 0;
    const auto mouse = [bar](QEvent::Type type, QPointF at, Qt::MouseButton button,
                             Qt::MouseButtons buttons) {
        QMouseEvent e(type, at, bar->mapToGlobal(at), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(bar, &e);
    };
    QTimer::singleShot(3200, &w, [&] {
        mediaShown = w.sPageControl1->currentWidget() == w.tsMedia;
        EXPECT_TRUE(w.grab().save(grabs + "/training_media.png"));
        before = w.Controller().ThresholdRR();
        const QPointF at(bar->plotRect().center().x(), bar->valueToPixel(before));
        mouse(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        mouse(QEvent::MouseMove, at - QPointF(0, 40), Qt::NoButton, Qt::LeftButton);
        dragged = bar->horizontalLineValue(barLine);
        EXPECT_GT(dragged, before + 1);
    });
    QTimer::singleShot(3700, &w, [&] {
        // Five refreshes later the line is still where the hand holds it.
        EXPECT_EQ(bar->horizontalLineValue(barLine), dragged);
        EXPECT_EQ(w.Controller().ThresholdRR(), before);
        const QPointF at(bar->plotRect().center().x(), bar->valueToPixel(dragged));
        mouse(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
        EXPECT_NEAR(w.Controller().ThresholdRR(), dragged, 0.01);
        w.sPageControl1->setCurrentWidget(w.tsMonitoring);
        w.bSetup->click();
    });
    QTimer::singleShot(3900, &w, [&] {
        EXPECT_TRUE(w.grab().save(grabs + "/training_monitoring.png"));
        EXPECT_TRUE(w.Controller().IsRecorded());
        EXPECT_NEAR(w.Controller().ThresholdRR(), dragged, 0.01);
        w.sbStart->click(); // stops and closes while recording
    });
    const bool ok = w.Execute(sid, "00:40", "00:40", 0.5f);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(mediaShown);
    EXPECT_TRUE(w.Controller().ThresholdActive());
    EXPECT_GT(w.Controller().ThresholdRR(), 700);
    EXPECT_NEAR(w.Controller().ThresholdRR(), dragged, 0.01);
    EXPECT_TRUE(QFile::exists(sid + "PPG.bfd"));
    EXPECT_TRUE(QFile::exists(sid + "RR.bfd"));
    EXPECT_FALSE(w.Timer1.isActive());
    EXPECT_FALSE(w.Timer2.isActive());
    FinalizeLanguage();
    delete fmSesMessage;
    fmSesMessage = nullptr;
    DeviceKind = dtECG;
}

// The same window over the program's own device objects: the built driver with its simulated
// pulse oximeter, five times faster than real time (about the most its data thread carries).
TEST(TrainingWindow, RecordsFromTheSimulatedPulseOximeter)
{
    SetAppDir(PULVEX_APP_DIR); // the pictures
    InitLanguage(PULVEX_APP_DIR);
    InitTrainingCommon();
    QTemporaryDir appDir;
    ASSERT_TRUE(QFile::copy(PULVEX_APP_DIR "/qorvel_v3.so", appDir.filePath("qorvel_v3.so")));
    QTemporaryDir tmp;
    const QString sid = tmp.path() + "/Testblock2024-02-02-10-00-00/";
    ASSERT_TRUE(QDir().mkpath(sid));
    // The driver writes its log into the current folder.
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(appDir.path().toStdString());
    ::setenv("QORVEL3_SIMULATOR", "speed=5,hr=66,seed=3", 1);
    DeviceKind = dtPPG;
    IsEmulationDevice = false;

    fmSesMessage = new TfmSesMessage();
    auto* w = new TfmTraining(); // the program's device objects, files and settings
    w->SetCountdownInterval(100);
    SetAppDir(appDir.path()); // the driver

    const QString grabs = QStringLiteral(PULVEX_BINARY_DIR "/grabs");
    QDir().mkpath(grabs);
    bool mediaShown = false;
    bool recorded = false;
    QTimer::singleShot(200, w, [&] {
        w->setWindowState(Qt::WindowNoState);
        w->resize(1280, 800);
        w->sbStart->click();
    });
    // Paced by the recording, not the wall clock: the pictures once 18 s are recorded.
    int step = 0;
    QElapsedTimer wall;
    wall.start();
    QTimer poll;
    poll.setInterval(100);
    QObject::connect(&poll, &QTimer::timeout, w, [&] {
        const TTrainingController& c = w->Controller();
        if (step == 0 && c.IsRecorded() && c.Progress() >= 18) {
            mediaShown = w->sPageControl1->currentWidget() == w->tsMedia;
            EXPECT_TRUE(w->grab().save(grabs + "/training_simulator_media.png"));
            w->sPageControl1->setCurrentWidget(w->tsMonitoring);
            step = 1;
        } else if (step == 1) {
            EXPECT_TRUE(w->grab().save(grabs + "/training_simulator_monitoring.png"));
            recorded = c.IsRecorded();
            step = 2;
            w->sbStart->click();
        } else if (wall.elapsed() > 30000) {
            ADD_FAILURE() << "no 18 s of recording within 30 s";
            w->close();
        }
    });
    poll.start();
    const bool ok = w->Execute(sid, "01:00", "01:00", 1.0f);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(recorded);
    EXPECT_TRUE(mediaShown);
    // A resting pulse of 66 beats a minute: about 909 ms, raised by 3 % at level 1.
    EXPECT_NEAR(w->Controller().ThresholdRR(), 909 * 1.03, 80);
    EXPECT_GT(w->Controller().SDRR().size(), 15);
    TBFDMapping* ppg = OpenBFDMapping(sid + "PPG.bfd");
    ASSERT_NE(ppg, nullptr);
    // 18 s and more at 1000 samples a second.
    EXPECT_GE(ppg->Count, 18000);
    CloseBFDMapping(ppg);
    EXPECT_TRUE(QFile::exists(sid + "RR.bfd"));

    delete w;
    ::unsetenv("QORVEL3_SIMULATOR");
    std::filesystem::current_path(previous);
    SetAppDir(PULVEX_APP_DIR);
    FinalizeLanguage();
    delete fmSesMessage;
    fmSesMessage = nullptr;
    DeviceKind = dtECG;
}

TEST(TrainingWindow, RosesAreDecodedWhenFirstShownAndSharedByBothWindows)
{
    // Pictures in a folder of their own; what the windows show tells when they were read.
    QTemporaryDir tmp;
    const QString pics = tmp.path() + "/Pics/";
    ASSERT_TRUE(QDir().mkpath(pics));
    auto put = [&](int rose, QColor colour) {
        QImage image(24, 24, QImage::Format_RGB32);
        image.fill(colour);
        ASSERT_TRUE(image.save(pics + QStringLiteral("R%1.png").arg(rose, 2, 10, QChar(u'0'))));
    };
    for (int rose = 1; rose <= 3; ++rose)
        put(rose, Qt::red);
    SetAppDir(tmp.path() + "/");
    InitLanguage(PULVEX_APP_DIR);
    InitTrainingCommon();
    fmSesMessage = new TfmSesMessage();
    TfmTrainingMini mini;
    TfmTraining full;
    SetAppDir(PULVEX_APP_DIR);
    EXPECT_EQ(full.Controller().RoseCount(), 3);

    auto centre = [](const QPixmap& pm) {
        const QImage image = pm.toImage();
        return image.isNull() ? QColor() : image.pixelColor(image.width() / 2, image.height() / 2);
    };
    // Changed after the windows were made: the first one shown reads them now.
    for (int rose = 1; rose <= 3; ++rose)
        put(rose, Qt::green);
    mini.show();
    QApplication::processEvents();
    mini.PaintBox1->resize(60, 60);
    EXPECT_EQ(centre(mini.PaintBox1->grab()), QColor(Qt::green)) << "read before it was shown";

    // The other window shows the roses read once, whatever the files hold by then.
    put(1, Qt::blue);
    full.PaintBox1->resize(60, 60);
    EXPECT_EQ(centre(full.PaintBox1->grab()), QColor(Qt::green)) << "decoded again";
    mini.close();
    delete fmSesMessage;
    fmSesMessage = nullptr;
}
