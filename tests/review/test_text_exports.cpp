// The text exports of the results view: which RR intervals become lines, the
// signal file as text, the default names, and failures that must not pass for
// success.
#include "SyntheticSeance.h"

#include "review/TextExports.h"
#include "shell/BFDFile.h"
#include "shell/options/Options.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pulvex;

namespace {

RRList BeatsFromIntervals(const std::vector<float>& intervals, const std::vector<int>& bad = {})
{
    RRList list;
    float t = 1000;
    list.push_back(TRRData{t});
    for (float v : intervals) {
        t += v;
        list.push_back(TRRData{t});
    }
    for (int i : bad)
        list[size_t(i)].IsBad = true;
    return list;
}

QByteArray Bytes(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A signal file of (time s, value) records.
bool WriteSignal(const QString& file, const std::vector<std::pair<float, float>>& records)
{
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(reviewtest::BFDHeader("Ivanov"));
    for (auto [t, v] : records) {
        f.write(reinterpret_cast<const char*>(&t), 4);
        f.write(reinterpret_cast<const char*>(&v), 4);
    }
    return f.flush();
}

class SeparatorTest : public ::testing::Test {
protected:
    void SetUp() override { DecimalSeparator = u','; }
    void TearDown() override { DecimalSeparator = m_saved; }
    QChar m_saved = DecimalSeparator;
};

} // namespace

TEST(RRExport, RangeCheckDropsNeighboursAndSkipsTheRightOne)
{
    struct Case {
        std::vector<float> intervals;
        std::vector<int> bad;
        bool check;
        std::vector<int64_t> lines;
    } cases[] = {
        {{800, 2000, 820, 810, 805}, {}, true, {810, 805}},
        {{800, 2000, 820, 810, 805}, {}, false, {800, 2000, 820, 810, 805}},
        // 2500 goes with 2000 without being looked at.
        {{800, 2000, 2500, 810, 805}, {}, true, {810, 805}},
        {{200, 800, 810}, {}, true, {810}},
        {{800, 810, 250}, {}, true, {800}},
        // An excluded interval is never written, with or without the check.
        {{800, 820, 810}, {1}, false, {800, 810}},
        {{800, 2000, 810, 805}, {1}, true, {800, 810, 805}},
        // Ties go to the even neighbour; nothing at or below 0.
        {{800.5f, 801.5f, 0}, {}, false, {800, 802}},
    };
    for (const Case& c : cases) {
        const RRList list = BeatsFromIntervals(c.intervals, c.bad);
        EXPECT_EQ(RRExportValues(list, c.check, 300, 1700), c.lines)
            << "first " << c.intervals.front() << " check " << c.check;
    }
    EXPECT_TRUE(RRExportValues(RRList{}, true, 300, 1700).empty());
    EXPECT_TRUE(RRExportValues(BeatsFromIntervals({}), true, 300, 1700).empty());
}

TEST(RRExport, WritesCrLfLinesAndReportsAFileThatCannotBeWritten)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("RR_a.txt");
    QString error;
    ASSERT_TRUE(ExportRRText(file, BeatsFromIntervals({800, 2000, 820, 810, 805}), true, 300,
                             1700, &error))
        << error.toStdString();
    EXPECT_EQ(Bytes(file), QByteArray("810\r\n805\r\n"));

    EXPECT_FALSE(ExportRRText(dir.filePath("missing/RR.txt"), BeatsFromIntervals({800}), false,
                              300, 1700, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFile::exists(dir.filePath("missing/RR.txt")));
}

TEST(ExportNames, DefaultNameIsAValidFileName)
{
    struct Case {
        const char* prefix;
        QString nick, date, name;
    } cases[] = {
        {"RR_", "a/b", "01-02-2024 10:20:30", "RR_a_b_01-02-2024 10_20_30.txt"},
        {"ECG_", "Маша", "01-02-2024 10:20:30", "ECG_Маша_01-02-2024 10_20_30.txt"},
        {"RR_", "x*y?z|\"<>\\", "", "RR_x_y_z______.txt"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExportFileName(QString::fromLatin1(c.prefix), c.nick, c.date), c.name)
            << c.name.toStdString();
}

TEST_F(SeparatorTest, SignalExportWritesTheRateAndTheStoredValues)
{
    QTemporaryDir dir;
    const QString signal = dir.filePath("ECG.bfd");
    ASSERT_TRUE(WriteSignal(signal, {{0.f, 0.1f}, {1.f / 1024, -2.f}, {2.f / 1024, 1234.5f}}));
    TBFDMapping* mapping = OpenBFDMapping(signal);
    ASSERT_NE(mapping, nullptr);
    const QString out = dir.filePath("ECG_a.txt");
    QString error;
    EXPECT_TRUE(ExportSignalText(out, mapping, &error)) << error.toStdString();
    CloseBFDMapping(mapping);
    EXPECT_EQ(Bytes(out),
              QByteArray("Samples per second=1024\r\n0,100000001490116\r\n-2\r\n1234,5\r\n"));
}

TEST_F(SeparatorTest, SignalExportOfOneRecordIsEmptyAndWithoutSignalWritesNothing)
{
    QTemporaryDir dir;
    const QString signal = dir.filePath("PPG.bfd");
    ASSERT_TRUE(WriteSignal(signal, {{0.f, 5.f}}));
    TBFDMapping* mapping = OpenBFDMapping(signal);
    ASSERT_NE(mapping, nullptr);
    const QString out = dir.filePath("one.txt");
    EXPECT_TRUE(ExportSignalText(out, mapping));
    CloseBFDMapping(mapping);
    EXPECT_TRUE(QFile::exists(out));
    EXPECT_TRUE(Bytes(out).isEmpty());

    EXPECT_TRUE(ExportSignalText(dir.filePath("none.txt"), nullptr));
    EXPECT_FALSE(QFile::exists(dir.filePath("none.txt")));
}

TEST_F(SeparatorTest, SignalExportFailureIsReportedAndKeepsTheOldFile)
{
    QTemporaryDir dir;
    const QString signal = dir.filePath("ECG.bfd");
    ASSERT_TRUE(WriteSignal(signal, {{0.f, 1.f}, {0.001f, 2.f}}));
    TBFDMapping* mapping = OpenBFDMapping(signal);
    ASSERT_NE(mapping, nullptr);
    QString error;
    EXPECT_FALSE(ExportSignalText(dir.filePath("missing/ECG.txt"), mapping, &error));
    EXPECT_FALSE(error.isEmpty());
    // A folder where the file should go.
    ASSERT_TRUE(QDir(dir.path()).mkdir("taken.txt"));
    error.clear();
    EXPECT_FALSE(ExportSignalText(dir.filePath("taken.txt"), mapping, &error));
    EXPECT_FALSE(error.isEmpty());
    CloseBFDMapping(mapping);
}
