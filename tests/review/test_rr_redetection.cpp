// Re-detection over a recorded ECG: both detectors against known beats, the
// recording's own rate, the inverted signal, the participant's settings and the
// replacement of the session's beat files.
#include "ReviewFixture.h"

#include "review/RRFiles.h"
#include "review/RRRedetection.h"
#include "shell/BFDFile.h"

#include <QDir>

#include <cmath>
#include <cstring>

using namespace pulvex;

namespace {

struct Record {
    float time, value;
};

std::vector<Record> Parse(const QByteArray& records)
{
    std::vector<Record> r(size_t(records.size()) / 8);
    if (!r.empty())
        std::memcpy(r.data(), records.constData(), r.size() * 8);
    return r;
}

// Runs a detector over an ECG file as the view maps it.
std::vector<Record> Detect(const QString& file, bool adaptive, bool negate = false, int rate = 0)
{
    TBFDMapping* m = OpenBFDMapping(file);
    EXPECT_NE(m, nullptr) << file.toStdString();
    if (!m)
        return {};
    if (rate == 0)
        rate = RecordingSampleRate(*m, 1024);
    QByteArray records;
    const bool ok = adaptive
                        ? DetectRPeaksAdaptive(*m, negate, rate, records)
                        : DetectRPeaksThreshold(*m, negate, rate, TDetectorSettings{}, records);
    EXPECT_TRUE(ok);
    CloseBFDMapping(m);
    return Parse(records);
}

// The ECG file with every value negated in place.
void NegateValues(const QString& file)
{
    TBFDMapping* m = OpenBFDMapping(file);
    ASSERT_NE(m, nullptr);
    for (qsizetype i = 0; i < m->Count; ++i)
        m->Records[i * 8 + 7] ^= 0x80; // sign bit of the little-endian value
    CloseBFDMapping(m);
}

} // namespace

TEST_F(ReviewTest, BothDetectorsFindTheKnownBeats)
{
    const double sample = 1000.0 / 500;
    for (bool adaptive : {true, false}) {
        SCOPED_TRACE(adaptive ? "adaptive" : "threshold");
        const auto r = Detect(seanceID + "ECG.bfd", adaptive);
        // The threshold detector reports from its second peak on.
        const size_t skipped = adaptive ? 0 : 1;
        ASSERT_EQ(r.size() + skipped, beats.size());
        for (size_t i = 0; i < r.size(); ++i) {
            const size_t k = i + skipped;
            EXPECT_NEAR(double(r[i].time) * 1000, beats[k], sample) << k;
            if (adaptive) // the R amplitude: the wave's peak over the baseline wander
                EXPECT_NEAR(r[i].value, 700, 25) << k;
            else // the interval ending at the beat
                EXPECT_NEAR(r[i].value, beats[k] - beats[k - 1], 2 * sample) << k;
        }
    }
}

TEST_F(ReviewTest, InvertedECGIsDetectedOnTheNegatedSignal)
{
    const auto upright = Detect(seanceID + "ECG.bfd", true);
    NegateValues(seanceID + "ECG.bfd");
    const auto shownUpright = Detect(seanceID + "ECG.bfd", true, true);
    ASSERT_EQ(shownUpright.size(), upright.size());
    for (size_t i = 0; i < upright.size(); ++i) {
        EXPECT_EQ(shownUpright[i].time, upright[i].time);
        EXPECT_EQ(shownUpright[i].value, upright[i].value);
    }
    // Fed as stored, the R peaks point down and the beats come out elsewhere.
    const auto asStored = Detect(seanceID + "ECG.bfd", true, false);
    bool differs = asStored.size() != upright.size();
    for (size_t i = 0; !differs && i < upright.size(); ++i)
        differs = asStored[i].value != upright[i].value;
    EXPECT_TRUE(differs);
}

TEST_F(ReviewTest, RecordingSampleRateComesFromTheFirstTwoTimes)
{
    const struct {
        QByteArray records;
        int rate;
    } cases[] = {
        {QByteArray(), 777},                            // no record
        {QByteArray::fromHex("0000000000000000"), 777}, // one record
        {QByteArray::fromHex("0000000000000000"
                             "0000000000000000"),
         777}, // equal times
        {QByteArray::fromHex("0000803f00000000"
                             "0000000000000000"),
         777}, // backwards
        {QByteArray::fromHex("00000000"
                             "00000000"
                             "0000003b"
                             "00000000"),
         512}, // 1/512 s
        {QByteArray::fromHex("00000000"
                             "00000000"
                             "6f12033b"
                             "00000000"),
         500}, // 0.002 s
    };
    for (const auto& c : cases) {
        const QString file = seanceID + "rate.bfd";
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(reviewtest::BFDHeader("x") + c.records);
        f.close();
        TBFDMapping* m = OpenBFDMapping(file);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(RecordingSampleRate(*m, 777), c.rate) << c.records.toHex().toStdString();
        CloseBFDMapping(m);
    }
}

TEST_F(ReviewTest, DetectorSettingsLiveWithTheParticipantAlsoForASubSession)
{
    for (const QString& id : {seanceID, seanceID + "2_"}) {
        ASSERT_TRUE(db.Patient->Find(patientID));
        db.Patient->SetValue("Training.Algorithm.Threshold", QString());
        db.Patient->SetValue("Training.Algorithm.SkipTime", QString());
        ASSERT_TRUE(db.Patient->Update());
        TDetectorSettings s = ReadDetectorSettings(&db, id);
        EXPECT_EQ(s.Threshold, 100);
        EXPECT_EQ(s.SkipTime, 400);
        ASSERT_TRUE(StoreDetectorSettings(&db, id, {150.5f, 350}));
        ASSERT_TRUE(db.Patient->Find(patientID));
        EXPECT_EQ(db.Patient->GetValue("Training.Algorithm.Threshold"), "150.5");
        EXPECT_EQ(db.Patient->GetValue("Training.Algorithm.SkipTime"), "350");
        s = ReadDetectorSettings(&db, id);
        EXPECT_EQ(s.Threshold, 150.5f);
        EXPECT_EQ(s.SkipTime, 350);
    }
}

TEST_F(ReviewTest, ReplacedRRFileHasTheFixedHeaderAndBadRRGoesAfterIt)
{
    ASSERT_TRUE(QFile(seanceID + "badrr.dat").open(QIODevice::WriteOnly));
    QByteArray records;
    AppendRRDataRecord(records, 1.5f, 700);
    QString error;
    ASSERT_TRUE(ReplaceRRDataFile(seanceID, records, &error)) << error.toStdString();
    const QByteArray header("ECG DATA FILE\r\nVersion=1.01\r\nPatient=Neurosoft\r\n<DATA>\0", 55);
    EXPECT_EQ(Bytes(seanceID + "RR.bfd"), header + QByteArray::fromHex("0000c03f00002f44"));
    EXPECT_FALSE(QFile::exists(seanceID + "badrr.dat"));
}

TEST_F(ReviewTest, FailedReplacementKeepsTheOldFiles)
{
    const QByteArray oldRR = Bytes(seanceID + "RR.bfd");
    const QByteArray oldBad = "2\r\n5\r\n";
    auto writeBad = [&] {
        QFile f(seanceID + "badrr.dat");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(oldBad);
    };
    writeBad();
    QByteArray records;
    AppendRRDataRecord(records, 1.5f, 700);
    QString error;

    // Someone has the RR file mapped.
    TBFDMapping* held = OpenBFDMapping(seanceID + "RR.bfd");
    ASSERT_NE(held, nullptr);
    EXPECT_FALSE(ReplaceRRDataFile(seanceID, records, &error));
    CloseBFDMapping(held);
    EXPECT_EQ(Bytes(seanceID + "RR.bfd"), oldRR);
    EXPECT_EQ(Bytes(seanceID + "badrr.dat"), oldBad);

    // The exclusion list cannot be deleted (a folder stands in its place): the old
    // RR file comes back.
    ASSERT_TRUE(QFile::remove(seanceID + "badrr.dat"));
    ASSERT_TRUE(QDir().mkpath(seanceID + "badrr.dat/keep"));
    error.clear();
    EXPECT_FALSE(ReplaceRRDataFile(seanceID, records, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(Bytes(seanceID + "RR.bfd"), oldRR);
    EXPECT_TRUE(QDir(seanceID + "badrr.dat/keep").exists());

    // A record cut short never reaches the disk.
    ASSERT_TRUE(QDir(seanceID + "badrr.dat").removeRecursively());
    writeBad();
    EXPECT_FALSE(ReplaceRRDataFile(seanceID, records.left(5), &error));
    EXPECT_EQ(Bytes(seanceID + "RR.bfd"), oldRR);
    EXPECT_EQ(Bytes(seanceID + "badrr.dat"), oldBad);
    EXPECT_FALSE(QFile::exists(seanceID + "RR.bfd.saving"));
}

TEST_F(ReviewTest, FailingRecordWriterStopsTheRun)
{
    TBFDMapping* m = OpenBFDMapping(seanceID + "ECG.bfd");
    ASSERT_NE(m, nullptr);
    int calls = 0;
    const TRRRecordWriter failSecond = [&](QByteArray& r, float t, float v) {
        return ++calls < 2 && AppendRRDataRecord(r, t, v);
    };
    QByteArray records;
    EXPECT_FALSE(DetectRPeaksAdaptive(*m, false, 500, records, failSecond));
    EXPECT_EQ(calls, 2);
    calls = 0;
    EXPECT_FALSE(DetectRPeaksThreshold(*m, false, 500, {}, records, failSecond));
    EXPECT_EQ(calls, 2);
    CloseBFDMapping(m);
}
