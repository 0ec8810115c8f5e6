/*
 * Tests ConvertCrvFile, which reads a signed text file of integer samples and writes ECG.bfd and
 * RR.bfd into an output folder. ECG.bfd holds a 55-byte header and then 8-byte records of float
 * time and value. Sample i sits at i / CrvFrequency and is scaled by CrvValueScale. RR.bfd holds
 * one record per detected beat. When the input is refused, a line is bad, the run is cancelled or
 * a write fails, any pair already in the folder stays byte for byte, with no extra files.
 */
#include "common/FileBytes.h"
#include "sessions/CrvConverter.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <QTemporaryDir>

#include <cmath>
#include <cstring>
#include <sys/file.h>
#include <vector>

using namespace pulvex;
using test::ReadFileBytes;

namespace {

// The header's size; its exact bytes are checked in the first test.
constexpr int kHeaderSize = 55;

struct Rec {
    float t, v;
};

// Splits a .bfd file into its float pairs after the header. A file shorter than the header yields
// nothing, and a trailing partial record is dropped by the division.
std::vector<Rec> Records(const QString& file)
{
    const QByteArray b = ReadFileBytes(file);
    std::vector<Rec> out;
    if (b.size() < kHeaderSize)
        return out;
    out.resize(size_t(b.size() - kHeaderSize) / 8);
    if (!out.empty())
        std::memcpy(out.data(), b.constData() + kHeaderSize, out.size() * 8);
    return out;
}

// Values cycle through -3..3 as i % 7 - 3, so sample 1 is -2.
QByteArray Samples(int n, const char* eol = "\n")
{
    QByteArray s = QByteArray(CrvSignature) + eol;
    for (int i = 0; i < n; ++i)
        s += QByteArray::number(i % 7 - 3) + eol;
    return s;
}

class CrvConverterTest : public ::testing::Test {
protected:
    QString In() const { return tmp.path() + "/in.crv"; }
    QString Out() const { return tmp.path() + "/out/"; }
    // Each test starts with an empty output folder in place.
    void SetUp() override { ASSERT_TRUE(QDir().mkpath(Out())); }
    void Input(const QByteArray& bytes) { ASSERT_TRUE(test::WriteFileBytes(In(), bytes)); }
    // An earlier seance's pair in the output folder.
    void OldSeance()
    {
        ASSERT_TRUE(test::WriteFileBytes(Out() + "ECG.bfd", "old ecg"));
        ASSERT_TRUE(test::WriteFileBytes(Out() + "RR.bfd", "old rr"));
    }
    // Both old files are untouched, and they are still the only files, hidden ones included.
    void ExpectOldSeanceAlone()
    {
        EXPECT_EQ(ReadFileBytes(Out() + "ECG.bfd"), "old ecg");
        EXPECT_EQ(ReadFileBytes(Out() + "RR.bfd"), "old rr");
        EXPECT_EQ(QDir(Out()).entryList(QDir::Files | QDir::Hidden).size(), 2);
    }
    QTemporaryDir tmp;
};

TEST_F(CrvConverterTest, FourThousandSamplesBecomeTwoSecondsOfSignal)
{
    Input(Samples(4000));
    const TCrvConversion r = ConvertCrvFile(In(), Out());
    ASSERT_EQ(r.Result, TCrvResult::Done);
    EXPECT_EQ(r.Samples, 4000);
    const std::vector<Rec> ecg = Records(Out() + "ECG.bfd");
    ASSERT_EQ(ecg.size(), 4000u);
    EXPECT_EQ(ecg.front().t, 0.0f);
    // The first sample is at 0, and the last at 3999 / 2000 = 1.9995 s.
    EXPECT_FLOAT_EQ(ecg.back().t, 1.9995f);
    // Sample 1 is -2 in file units, scaled.
    EXPECT_FLOAT_EQ(ecg[1].v, float(-2 * CrvValueScale));
    EXPECT_EQ(ReadFileBytes(Out() + "ECG.bfd").left(kHeaderSize),
              QByteArray("ECG DATA FILE\r\nVersion=1.01\r\nPatient=Neurosoft\r\n<DATA>\0", 55));
    EXPECT_TRUE(QFileInfo::exists(Out() + "RR.bfd"));
    EXPECT_EQ(QDir(Out()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

TEST_F(CrvConverterTest, InputForms)
{
    const QByteArray sig(CrvSignature);
    struct Row {
        const char* what;
        QByteArray input;
        TCrvResult result;
        qint64 samples;
        qint64 badLine;
    } rows[] = {
        {"comments and empty lines keep the time", sig + "\n1\n;note\n\n2\n  \n;x\n3", TCrvResult::Done, 3, 0},
        {"CR LF ends", Samples(10, "\r\n"), TCrvResult::Done, 10, 0},
        {"CR ends", Samples(10, "\r"), TCrvResult::Done, 10, 0},
        {"signs and blanks", sig + "\n+5\n -7 \n0\n", TCrvResult::Done, 3, 0},
        {"signature only", sig, TCrvResult::Done, 0, 0},
        {"wrong letter case", QByteArray(";neurosoft CRV ASCII export file. Version 2.1\n1\n"),
         TCrvResult::WrongSignature, 0, 0},
        {"no signature", QByteArray("1\n2\n"), TCrvResult::WrongSignature, 0, 0},
        {"empty file", QByteArray(), TCrvResult::Empty, 0, 0},
        {"a fraction", sig + "\r\n1\r\n;c\r\n2.5\r\n3\r\n", TCrvResult::BadLine, 0, 4},
        {"a word", sig + "\n1\nabc\n", TCrvResult::BadLine, 0, 3},
        {"beyond 32 bits", sig + "\n99999999999\n", TCrvResult::BadLine, 0, 2},
        {"a last line without its end", sig + "\n1\nx", TCrvResult::BadLine, 0, 3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The old pair is rewritten for every row, so each refusal is checked against a known
        // folder.
        OldSeance();
        Input(row.input);
        const TCrvConversion r = ConvertCrvFile(In(), Out());
        EXPECT_EQ(r.Result, row.result);
        // A finished run leaves exactly the new pair, with no temporary file.
        if (row.result == TCrvResult::Done) {
            EXPECT_EQ(Records(Out() + "ECG.bfd").size(), size_t(row.samples));
            EXPECT_EQ(QDir(Out()).entryList(QDir::Files | QDir::Hidden).size(), 2);
        } else {
            // Refused or stopped: the folder's seance stays as it was.
            ExpectOldSeanceAlone();
            EXPECT_EQ(r.BadLineNo, row.badLine);
        }
    }
}

TEST_F(CrvConverterTest, CancelLeavesTheFolderAsItWas)
{
    // Long enough that the conversion asks again while it runs.
    Input(Samples(2000000));
    // The callback returns true to cancel. With 0 the first call cancels; with 2 the third call
    // does, so the call count is cancelAt + 1.
    for (int cancelAt : {0, 2}) {
        SCOPED_TRACE(cancelAt);
        OldSeance();
        int asked = 0;
        // Tracks whether the reported bytes read never go backwards between calls.
        qint64 lastRead = -1;
        bool grew = true;
        const TCrvConversion r = ConvertCrvFile(In(), Out(), [&](qint64 read, qint64 total) {
            // The total reported is always the input file's size.
            EXPECT_EQ(total, QFileInfo(In()).size());
            grew = grew && read >= lastRead;
            lastRead = read;
            // Past a progress step, so the next line asks again.
            if (asked++ > 0)
                QThread::msleep(30);
            return asked > cancelAt;
        });
        EXPECT_EQ(r.Result, TCrvResult::Cancelled);
        EXPECT_EQ(asked, cancelAt + 1);
        EXPECT_TRUE(grew);
        ExpectOldSeanceAlone();
    }
}

TEST_F(CrvConverterTest, ABusyOldFileIsNotReplaced)
{
    OldSeance();
    Input(Samples(100));
    // An exclusive lock is held on the old RR file. The conversion must then report WriteFailed,
    // name that file, and leave both old files in place.
    QFile held(Out() + "RR.bfd");
    ASSERT_TRUE(held.open(QIODevice::ReadOnly));
    ASSERT_EQ(::flock(held.handle(), LOCK_EX | LOCK_NB), 0);
    const TCrvConversion r = ConvertCrvFile(In(), Out());
    EXPECT_EQ(r.Result, TCrvResult::WriteFailed);
    EXPECT_EQ(r.File, Out() + "RR.bfd");
    ExpectOldSeanceAlone();
}

TEST_F(CrvConverterTest, BeatsOfASyntheticEcg)
{
    // 2000 Hz, one QRS every 800 ms from 0.4 s on, 60 s long; values in CRV units.
    QByteArray s = QByteArray(CrvSignature) + "\r\n";
    // One minute of samples at the converter's rate.
    const int n = 60 * CrvFrequency;
    for (int i = 0; i < n; ++i) {
        const double t = i / double(CrvFrequency);
        // dt is the time since the latest peak; adding 10 periods keeps fmod's argument positive
        // before 0.4 s. d folds dt into -0.4..0.4 around the nearest peak. For example, t = 0.4
        // gives d = 0, the peak, and t = 1.3 gives d = 0.1.
        const double dt = std::fmod(t - 0.4 + 10 * 0.8, 0.8);
        const double d = dt > 0.4 ? dt - 0.8 : dt;
        // A narrow 1100 peak and a broad 250 wave 0.26 s after it, over a slow 0.25 Hz swing of
        // 15.
        const double uv = 1100 * std::exp(-0.5 * d * d / (0.009 * 0.009)) +
                          250 * std::exp(-0.5 * (d - 0.26) * (d - 0.26) / (0.045 * 0.045)) +
                          15 * std::sin(2 * M_PI * 0.25 * t);
        // Divided by the scale and rounded to whole file units, so the converter's scaling brings
        // the values back.
        s += QByteArray::number(qRound(uv / CrvValueScale)) + "\r\n";
    }
    Input(s);
    const TCrvConversion r = ConvertCrvFile(In(), Out());
    ASSERT_EQ(r.Result, TCrvResult::Done);
    const std::vector<Rec> rr = Records(Out() + "RR.bfd");
    // The beat count reported matches the RR records written.
    EXPECT_EQ(qint64(rr.size()), r.Beats);
    // The first interval is measured from time 0; the rest are the rhythm, each
    // at its R peak.
    ASSERT_GE(rr.size(), 73u);
    for (size_t i = 1; i < rr.size(); ++i) {
        SCOPED_TRACE(i);
        // Each interval is within 1 of 800, and each record's time is within 2 ms of a peak at 0.4
        // + 0.8k.
        EXPECT_NEAR(rr[i].v, 800, 1);
        EXPECT_NEAR(std::remainder(rr[i].t - 0.4, 0.8), 0, 0.002);
    }
}

} // namespace
