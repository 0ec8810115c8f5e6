#include "sessions/monitor/DeviceDetection.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <set>
#include <vector>

using namespace pulvex;

namespace {

// A device that opens when its kind is attached.
class ProbeDevice : public TDeviceBase {
public:
    explicit ProbeDevice(bool opens) : m_opens(opens) {}
    bool Open() override { return m_opens; }
    bool Close() override { return true; }
    bool Read(float&, float&, float&, float&, float&) override { return false; }
    void Reset() override {}

private:
    bool m_opens;
};

// The detection index of what the switches now select.
int SelectedIndex()
{
    return DeviceKind == dtPPG ? 2 : IsECGDeviceL ? 1 : 0;
}

struct DetectionCase {
    const char* what;
    int configured;         // index of the configured kind
    std::set<int> attached; // indices that open
    std::vector<int> tried; // indices in the order tried
    bool opened;
    TDeviceKind kind; // afterwards
    bool ecgL;
    QByteArray deviceTypeLine; // in the options file afterwards
};

class DeviceDetectionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_kind = DeviceKind;
        m_ecgL = IsECGDeviceL;
    }
    void TearDown() override
    {
        DeviceKind = m_kind;
        IsECGDeviceL = m_ecgL;
    }

    QTemporaryDir dir;

private:
    TDeviceKind m_kind{};
    bool m_ecgL{};
};

QByteArray ReadAll(const QString& name)
{
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

ino_t Inode(const QString& name)
{
    struct stat st {};
    ::stat(QFile::encodeName(name).constData(), &st);
    return st.st_ino;
}

} // namespace

TEST_F(DeviceDetectionTest, TriesTheKindsInTurnFromTheConfiguredOne)
{
    const DetectionCase cases[] = {
        {"PPG configured, ECG on the standard driver attached",
         2,
         {0},
         {2, 0},
         true,
         dtECG,
         false,
         "DeviceType=ECG_QVL"},
        {"L driver configured and attached: opens at once",
         1,
         {1},
         {1},
         true,
         dtECG,
         true,
         "DeviceType=ECG_QVL_L"},
        {"standard configured, L attached",
         0,
         {1},
         {0, 1},
         true,
         dtECG,
         true,
         "DeviceType=ECG_QVL_L"},
        {"L configured, only the pulse oximeter",
         1,
         {2},
         {1, 2},
         true,
         dtPPG,
         true,
         "DeviceType=PPG"},
        {"standard configured, only the pulse oximeter: L set on the way",
         0,
         {2},
         {0, 1, 2},
         true,
         dtPPG,
         true,
         "DeviceType=PPG"},
        {"PPG configured, L attached: wraps round",
         2,
         {1},
         {2, 0, 1},
         true,
         dtECG,
         true,
         "DeviceType=ECG_QVL_L"},
        {"nothing attached: the last kind tried stays",
         0,
         {},
         {0, 1, 2},
         false,
         dtPPG,
         true,
         "DeviceType=ECG_QVL"},
        {"nothing attached, PPG configured",
         2,
         {},
         {2, 0, 1},
         false,
         dtECG,
         true,
         "DeviceType=PPG"},
        {"all attached: the configured one",
         2,
         {0, 1, 2},
         {2},
         true,
         dtPPG,
         true,
         "DeviceType=PPG"},
    };
    for (const DetectionCase& c : cases) {
        SCOPED_TRACE(c.what);
        const QString options = dir.filePath(QStringLiteral("options.ini"));
        const QByteArray before =
            QByteArray("EmulationDevice=0\r\n\xCF\xF0\xE8\xE2\xE5\xF2=1\r\n") +
            "DeviceType=" + DetectionKinds[c.configured].Code + "\r\nDefSesTime=05:00";
        {
            QFile f(options);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(before);
        }
        const ino_t inode = Inode(options);
        DeviceKind = DetectionKinds[c.configured].Kind;
        // The pulse oximeter leaves the L switch as it was: set here, kept when it opens.
        IsECGDeviceL = c.configured != 0;

        std::vector<int> tried;
        int alive = 0;
        int maxAlive = 0;
        struct Counted : ProbeDevice {
            Counted(bool opens, int& alive) : ProbeDevice(opens), m_alive(alive) { ++m_alive; }
            ~Counted() override { --m_alive; }
            int& m_alive;
        };
        auto device = DetectDevice(
            [&](TDeviceKind kind) -> std::unique_ptr<TDeviceBase> {
                EXPECT_EQ(kind, DeviceKind);
                tried.push_back(SelectedIndex());
                auto d = std::make_unique<Counted>(c.attached.count(SelectedIndex()) > 0, alive);
                maxAlive = std::max(maxAlive, alive);
                return d;
            },
            options);

        EXPECT_EQ(tried, c.tried);
        EXPECT_EQ(device != nullptr, c.opened);
        EXPECT_EQ(DeviceKind, c.kind);
        EXPECT_EQ(IsECGDeviceL, c.ecgL);
        EXPECT_EQ(maxAlive, 1) << "a failed device is freed before the next is made";
        EXPECT_EQ(alive, c.opened ? 1 : 0);

        const QByteArray after = ReadAll(options);
        QByteArray expected = before;
        expected.replace(QByteArray("DeviceType=") + DetectionKinds[c.configured].Code,
                         c.deviceTypeLine);
        EXPECT_EQ(after, expected);
        if (after == before) { // not even rewritten with the same bytes
            EXPECT_EQ(Inode(options), inode);
        }
    }
}

TEST_F(DeviceDetectionTest, WithoutAnOptionsFileTheKindHoldsForThisRunOnly)
{
    const QString options = dir.filePath(QStringLiteral("options.ini"));
    DeviceKind = dtPPG;
    auto device = DetectDevice(
        [](TDeviceKind kind) { return std::make_unique<ProbeDevice>(kind == dtECG); }, options);
    EXPECT_NE(device, nullptr);
    EXPECT_EQ(DeviceKind, dtECG);
    EXPECT_FALSE(QFile::exists(options));
}
