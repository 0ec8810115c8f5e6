// The training window over an accelerated pulse-wave stream: a click, the countdown,
// a session recording past its first 15 s, then pictures of both tabs for a look.
#include "sessions/SessionRecords.h"
#include "sessions/fmSesMessage.h"
#include "sessions/fmTraining.h"
#include "shell/Paths.h"
#include "shell/lang/LangTables.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <cmath>

using namespace pulvex;

namespace {

// A pulse oximeter running `speed` times faster than the wall clock: pulse waves
// with a breathing rhythm in their intervals.
class AcceleratedPulseDevice : public TDeviceBase {
public:
    explicit AcceleratedPulseDevice(double speed) : m_speed(speed) {}
    bool Open() override
    {
        m_clock.start();
        return true;
    }
    bool Close() override { return true; }
    void Reset() override {}
    bool Read(float& Time, float& ECGValue, float& PulseValue, float& PulseTime,
              float& PulseECGValue) override
    {
        const double ts = double(m_next) / 512;
        if (ts > m_clock.elapsed() / 1000.0 * m_speed)
            return false;
        ++m_next;
        if (ts >= m_beatStart + m_rr) {
            m_beatStart += m_rr;
            m_lastRR = m_rr;
            m_rr = 0.86 + 0.09 * std::sin(2 * M_PI * m_beatStart / 9.0);
            m_beatDue = true;
        }
        const double ph = (ts - m_beatStart) / m_rr;
        const double wave = std::exp(-std::pow((ph - 0.16) / 0.08, 2)) +
                            0.38 * std::exp(-std::pow((ph - 0.46) / 0.1, 2));
        Time = float(ts);
        ECGValue = float(620 * wave - 260);
        PulseValue = -1;
        if (m_beatDue && ph >= 0.16) {
            m_beatDue = false;
            PulseValue = float(m_lastRR);
            PulseTime = Time;
            PulseECGValue = ECGValue;
        }
        return true;
    }

private:
    double m_speed;
    QElapsedTimer m_clock;
    int64_t m_next = 0;
    double m_beatStart = 0;
    double m_rr = 0.86;
    double m_lastRR = 0.86;
    bool m_beatDue = false;
};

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
    env.Devices.Create = [](TDeviceKind) { return std::make_unique<AcceleratedPulseDevice>(10); };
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
    QTimer::singleShot(3200, &w, [&] {
        mediaShown = w.sPageControl1->currentWidget() == w.tsMedia;
        EXPECT_TRUE(w.grab().save(grabs + "/training_media.png"));
        w.sPageControl1->setCurrentWidget(w.tsMonitoring);
        w.bSetup->click();
    });
    QTimer::singleShot(3400, &w, [&] {
        EXPECT_TRUE(w.grab().save(grabs + "/training_monitoring.png"));
        EXPECT_TRUE(w.Controller().IsRecorded());
        w.sbStart->click(); // stops and closes while recording
    });
    const bool ok = w.Execute(sid, "00:40", "00:40", 0.5f);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(mediaShown);
    EXPECT_TRUE(w.Controller().ThresholdActive());
    EXPECT_GT(w.Controller().ThresholdRR(), 700);
    EXPECT_TRUE(QFile::exists(sid + "PPG.bfd"));
    EXPECT_TRUE(QFile::exists(sid + "RR.bfd"));
    EXPECT_FALSE(w.Timer1.isActive());
    EXPECT_FALSE(w.Timer2.isActive());
    FinalizeLanguage();
    delete fmSesMessage;
    fmSesMessage = nullptr;
    DeviceKind = dtECG;
}
