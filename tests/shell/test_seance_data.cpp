#include "DatabaseFixture.h"

#include "shell/SeanceData.h"

using namespace pulvex;

TEST_F(DatabaseTest, SeanceRecordRoundTrip)
{
    Open();
    ASSERT_TRUE(db.Patient->Add("Ann"));
    TPatientData pd;
    EXPECT_TRUE(ReadPatientRecord(pd, &db));
    EXPECT_EQ(pd.ID, db.Patient->ID());
    EXPECT_EQ(pd.Caption, "Ann");
    EXPECT_EQ(pd.Kind(), TDataKind::dkPatient);

    TSeanceData in;
    in.Date = "14-05-2013 10:22:33";
    in.Status = "1";
    in.DataType = 2;
    ASSERT_TRUE(CreateSeanceRecord(pd.ID, in, db.Seance.get()));
    EXPECT_TRUE(in.ID.startsWith(pd.ID + "Testblock"));
    EXPECT_TRUE(QDir(in.ID).exists());

    db.Seance->SetValue("PatCanSync", "1");
    db.Seance->SetValue("PatSyncViewed", "yes");
    TSeanceData out;
    EXPECT_TRUE(ReadSeanceRecord(out, db.Seance.get()));
    EXPECT_EQ(out.ID, in.ID);
    EXPECT_TRUE(out.GUID.startsWith(u'S'));
    EXPECT_EQ(out.Date, in.Date);
    EXPECT_EQ(out.Status, "1");
    EXPECT_EQ(out.DataType, 2);
    EXPECT_TRUE(out.PatCanSync);
    EXPECT_FALSE(out.PatSyncViewed);
    EXPECT_EQ(out.Kind(), TDataKind::dkSeance);

    db.Seance->SetValue("DataType", "x");
    ReadSeanceRecord(out, db.Seance.get());
    EXPECT_EQ(out.DataType, 0);

    EXPECT_TRUE(DeleteSeanceRecord(in.ID, &db));
    EXPECT_FALSE(QDir(in.ID).exists());
    EXPECT_FALSE(DeleteSeanceRecord(in.ID, &db));
}

TEST_F(DatabaseTest, SeanceRecordOnAMissingParticipant)
{
    Open();
    TSeanceData in;
    EXPECT_FALSE(CreateSeanceRecord(DataDir() + "Student0001_Gone/", in, db.Seance.get()));
    EXPECT_TRUE(in.ID.isEmpty());
}
