#pragma once
// A database with one participant and one seance: a main session with ECG and
// RR files, and a training sub-session "2_" with its own.
#include "SyntheticSeance.h"
#include "shell/DatabaseFixture.h"
#include "shell/SeanceData.h"

#include <QFile>

class ReviewTest : public DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        Open();
        pulvex::Database = &db;
        ASSERT_TRUE(db.Patient->Add(QStringLiteral("Ivanov")));
        patientID = db.Patient->ID();
        pulvex::TSeanceData s;
        s.Status = QStringLiteral("1");
        ASSERT_TRUE(pulvex::CreateSeanceRecord(patientID, s, db.Seance.get()));
        seanceID = s.ID;
        beats = reviewtest::MakeBeats(kSeconds);
        ASSERT_TRUE(reviewtest::WriteECG(seanceID + "ECG.bfd", kSeconds, 500, beats));
        ASSERT_TRUE(reviewtest::WriteRR(seanceID + "RR.bfd", beats));
        subBeats = reviewtest::MakeBeats(20, 700, 20);
        ASSERT_TRUE(reviewtest::WriteECG(seanceID + "2_ECG.bfd", 20, 500, subBeats));
        ASSERT_TRUE(reviewtest::WriteRR(seanceID + "2_RR.bfd", subBeats));
    }
    void TearDown() override { pulvex::Database = nullptr; }

    static QByteArray Bytes(const QString& file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    static constexpr double kSeconds = 60;
    QString patientID;
    QString seanceID;
    std::vector<double> beats;
    std::vector<double> subBeats;
};
