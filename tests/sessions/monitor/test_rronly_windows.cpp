// The RR-only windows over the stand-in RR-only driver laid into a temporary program
// folder, its beats sped up; and the converter's box. Each is grabbed for a look.
#include "common/FileBytes.h"

#include "platform/core/MessageBoxes.h"
#include "sessions/CrvConverter.h"
#include "sessions/fmNSConvertor.h"
#include "sessions/fmSesMessage.h"
#include "sessions/fmTrainingMini.h"
#include "sessions/monitor/fmTrainingMonMini.h"
#include "shell/BFDFile.h"
#include "shell/Paths.h"
#include "shell/lang/LangTables.h"

#include <QDir>
#include <QFile>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <dlfcn.h>

using namespace pulvex;

namespace {

// Fixture for the RR-only windows. It reads the language and pictures from the build's program
// folder. It copies the driver into a temporary program folder and keeps it loaded. It also
// creates a seance folder, makes a folder for window grabs, and creates the global message window
// the windows use.
class RROnlyWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetAppDir(PULVEX_APP_DIR); // the pictures
        InitLanguage(PULVEX_APP_DIR);
        InitTrainingCommon();
        ASSERT_TRUE(appDir.isValid());
        driver = appDir.filePath("tressly.so");
        ASSERT_TRUE(QFile::copy(STANDIN_DIR "/ok/tressly.so", driver))
            << "the stand-in driver is built into " STANDIN_DIR;
        // Held open by the test, so its settings last while devices come and go.
        handle = ::dlopen(QFile::encodeName(driver).constData(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle, nullptr);
        sid = tmp.path() + "/Testblock2024-03-03-09-00-00/";
        ASSERT_TRUE(QDir().mkpath(sid));
        grabs = QStringLiteral(PULVEX_BINARY_DIR "/grabs");
        QDir().mkpath(grabs);
        // TearDown deletes this global and sets it back to null.
        fmSesMessage = new TfmSesMessage();
    }
    void TearDown() override
    {
        delete fmSesMessage;
        fmSesMessage = nullptr;
        // The driver is unloaded only if it was loaded.
        if (handle)
            ::dlclose(handle);
        // Tests point the program folder at the driver's folder, so it is reset here.
        SetAppDir(PULVEX_APP_DIR);
        FinalizeLanguage();
    }
    // Sends a setup text such as "speed=100" to the loaded driver's StandInSetup export. The test
    // fails at once if that symbol is missing.
    void DriverSetup(const char* text)
    {
        auto setup = reinterpret_cast<void (*)(const char*)>(::dlsym(handle, "StandInSetup"));
        ASSERT_NE(setup, nullptr);
        setup(text);
    }
    // Returns -1 for a file that cannot be mapped, which sets it apart from a file with no
    // records.
    static qsizetype Records(const QString& path)
    {
        TBFDMapping* m = OpenBFDMapping(path);
        if (!m)
            return -1;
        const qsizetype n = m->Count;
        CloseBFDMapping(m);
        return n;
    }

    QTemporaryDir appDir;
    QTemporaryDir tmp;
    QString driver;
    QString sid;
    QString grabs;
    void* handle = nullptr;
};

TEST_F(RROnlyWindows, MonitoringRecords301IntervalsAndClosesItself)
{
    TfmTrainingMonMini w;
    // The window is built while the program folder is the build's, and only then pointed at the
    // folder holding the driver.
    SetAppDir(appDir.path()); // the driver
    DriverSetup("speed=100");
    bool grabbed = false;
    QTimer::singleShot(300, &w, [&] {
        w.setWindowState(Qt::WindowNoState);
        w.resize(1200, 700);
        // Setup is opened, then Start is clicked, 300 ms after Execute enters its loop.
        w.bSetup->click();
        w.sbStart->click();
    });
    QTimer::singleShot(1500, &w, [&] {
        EXPECT_TRUE(w.Controller().IsRecorded());
        grabbed = w.grab().save(grabs + "/monitoring_mini.png");
    });
    // If the window has not closed itself within 20 s, the guard closes it so Execute returns and
    // the test fails instead of hanging.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &w, [&] {
        ADD_FAILURE() << "the window did not close itself within 20 s";
        w.close();
    });
    guard.start(20000);
    EXPECT_TRUE(w.Execute(sid, "05:00"));
    EXPECT_TRUE(grabbed);
    // Exactly 301 intervals are stored when the window ends the seance on its own.
    EXPECT_EQ(Records(sid + "RR.bfd"), 301);
    EXPECT_FALSE(w.Timer1.isActive());
}

TEST_F(RROnlyWindows, TrainingShowsBothTabsWhileRecording)
{
    TfmTrainingMini w;
    // The index is at least 0.
    ASSERT_GT(w.Controller().GameRoseIndex() + 1, 0);
    // A short countdown step, so the recording begins soon after the click.
    w.SetCountdownInterval(50);
    SetAppDir(appDir.path());
    DriverSetup("speed=40");
    bool mediaShown = false;
    QTimer::singleShot(200, &w, [&] {
        w.setWindowState(Qt::WindowNoState);
        w.resize(1280, 800);
        w.sbStart->click();
    });
    // The countdown (0.25 s) and 20 beats (about 0.4 s) later the threshold is in force.
    QTimer::singleShot(2200, &w, [&] {
        // Records whether the media tab was the one showing during the recording, before switching
        // to the monitoring tab for the second picture.
        mediaShown = w.sPageControl1->currentWidget() == w.tsMedia;
        EXPECT_TRUE(w.grab().save(grabs + "/training_mini_media.png"));
        w.sPageControl1->setCurrentWidget(w.tsMonitoring);
        w.bSetup->click();
    });
    QTimer::singleShot(2400, &w, [&] {
        EXPECT_TRUE(w.grab().save(grabs + "/training_mini_monitoring.png"));
        EXPECT_TRUE(w.Controller().IsRecorded());
        w.sbStart->click(); // stops and closes while recording
    });
    EXPECT_TRUE(w.Execute(sid, "", "", 0.2f));
    EXPECT_TRUE(mediaShown);
    EXPECT_TRUE(w.Controller().ThresholdActive());
    // A threshold was set from the beats read, and it is above 700.
    EXPECT_GT(w.Controller().ThresholdRR(), 700);
    EXPECT_GT(Records(sid + "RR.bfd"), 20);
    EXPECT_FALSE(w.Timer1.isActive());
    EXPECT_FALSE(w.Timer2.isActive());
}

TEST_F(RROnlyWindows, WithoutTheDriverNeitherOpens)
{
    QTemporaryDir empty;
    TfmTrainingMonMini mon;
    TfmTrainingMini training;
    SetAppDir(empty.path());
    RecordingMessageBoxes boxes;
    ScopedMessageBoxes scoped(&boxes);
    EXPECT_FALSE(mon.Execute(sid, ""));
    // Without the driver, each window refuses to open with one box of its own, and neither leaves
    // a file.
    EXPECT_FALSE(training.Execute(sid, "", "", 0));
    EXPECT_EQ(boxes.requests.size(), 2);
    EXPECT_TRUE(QDir(sid).entryList(QDir::Files).isEmpty());
}

TEST_F(RROnlyWindows, ConverterBoxRefusesABadLineAndKeepsTheFolder)
{
    TfmNSConvertor w;
    const QString crv = tmp.filePath("in.crv");
    ASSERT_TRUE(test::WriteFileBytes(crv, QByteArray(CrvSignature) + "\r\n12\r\n1.5\r\n"));
    ASSERT_TRUE(test::WriteFileBytes(sid + "RR.bfd", "old rr"));
    RecordingMessageBoxes boxes;
    ScopedMessageBoxes scoped(&boxes);
    // The answer to the first box, which asks whether to go on in a folder that already holds
    // data.
    boxes.QueueAnswer(mbYes); // the folder holds data: go on
    // The name is padded with blanks, yet the conversion still reaches the file's lines, as the
    // bad line number shows.
    w.CRV_FN = "  " + crv + " ";
    w.Out_DIR = sid;
    EXPECT_FALSE(w.ProcessIt());
    ASSERT_EQ(boxes.requests.size(), 2);
    EXPECT_TRUE(boxes.requests[1].text.contains("3")) << boxes.requests[1].text.toStdString();
    // A refused line leaves the old RR file as it was and adds no ECG file.
    EXPECT_EQ(test::ReadFileBytes(sid + "RR.bfd"), "old rr");
    EXPECT_FALSE(QFile::exists(sid + "ECG.bfd"));

    ASSERT_TRUE(test::WriteFileBytes(crv, QByteArray(CrvSignature) + "\n1\n2\n"));
    boxes.QueueAnswer(mbYes);
    EXPECT_TRUE(w.ProcessIt());
    EXPECT_EQ(Records(sid + "ECG.bfd"), 2);
    // A finished conversion leaves the progress bar at its maximum.
    EXPECT_EQ(w.sProgressBar1->value(), w.sProgressBar1->maximum());

    // The bar is set to two fifths of its range for the picture.
    w.sProgressBar1->setValue(w.sProgressBar1->maximum() * 2 / 5);
    w.show();
    EXPECT_TRUE(w.grab().save(grabs + "/nsconvertor.png"));
}

} // namespace
