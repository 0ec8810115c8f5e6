#include "DatabaseFixture.h"

#include "common/FileBytes.h"
#include "shell/BFDFile.h"

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>

using namespace pulvex;

namespace {

using test::ReadFileBytes;

void WriteBytes(const QString& file, const QByteArray& bytes)
{
    ASSERT_TRUE(test::WriteFileBytes(file, bytes));
}

} // namespace

class BFDFileTest : public DatabaseTest {
protected:
    // A participant named `name` with one seance; returns the seance identifier.
    QString Seance(const QString& name)
    {
        Open();
        EXPECT_TRUE(db.Patient->Add(name));
        db.Seance->SetParentID(db.Patient->ID());
        EXPECT_TRUE(db.Seance->Add(""));
        return db.Seance->ID();
    }
};

TEST_F(BFDFileTest, HeaderAndRecordBytes)
{
    const QString s = Seance("Ann");
    db.Patient->First(); // CreateBFDFile moves the participant cursor itself
    TBFDHandle h = CreateBFDFile(s, "2_RR", &db);
    ASSERT_NE(h, INVALID_BFD_HANDLE);
    EXPECT_TRUE(WriteBFDRecord(h, 0.8f, 12.5f));
    CloseBFDFile(h);
    const QByteArray header("ECG DATA FILE\r\nVersion=1.01\r\nPatient=Ann\r\n<DATA>\0", 49);
    EXPECT_EQ(ReadFileBytes(s + "2_RR.bfd"), header + QByteArray::fromHex("00004841CDCC4C3F"));
    EXPECT_EQ(db.Patient->GetValue("Name"), "Ann");
}

TEST_F(BFDFileTest, ParticipantNameInTheHeader)
{
    const QString s = Seance(QString::fromUtf8("Аня"));
    const auto header = [](const QByteArray& name) {
        return QByteArray("ECG DATA FILE\r\nVersion=1.01\r\nPatient=") + name +
               QByteArray("\r\n<DATA>\0", 9);
    };
    struct Row {
        QString seance;
        QString file;
        TDB* db;
        QByteArray name;
    } rows[] = {
        {s, "ECG", &db, "\xC0\xED\xFF"},
        {s + "2_", "RR", &db, ""}, // a session identifier finds no participant
        {s, "PPG", nullptr, ""},
    };
    for (const auto& r : rows) {
        TBFDHandle h = CreateBFDFile(r.seance, r.file, r.db);
        ASSERT_NE(h, INVALID_BFD_HANDLE);
        CloseBFDFile(h);
        EXPECT_EQ(ReadFileBytes(MakeDataFileName(r.seance, r.file, "bfd")), header(r.name))
            << r.file.toStdString();
    }

    // A 00 byte in the name would end the header early and shift every record.
    db.Patient->SetValue("Name", QString("A") + QChar(0) + "B");
    db.Patient->Update();
    db.Seance->SetParentID(db.Patient->ID()); // the participant's folder was renamed
    TBFDHandle h = CreateBFDFile(db.Seance->ID(), "ECG", &db);
    ASSERT_NE(h, INVALID_BFD_HANDLE);
    WriteBFDRecord(h, 1.0f, 2.0f);
    CloseBFDFile(h);
    TBFDMapping* m = OpenBFDMapping(db.Seance->ID() + "ECG.bfd");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(QByteArray(reinterpret_cast<char*>(m->View), m->Records - m->View), header("AB"));
    EXPECT_EQ(m->Count, 1);
    CloseBFDMapping(m);
}

TEST_F(BFDFileTest, RecordCounts)
{
    const QString file = tmp.path() + "/x.bfd";
    const QByteArray head("H\0", 2);
    struct Row {
        QByteArray bytes;
        qsizetype count;
        qsizetype recordsAt;
    } rows[] = {
        {head + QByteArray(20, 'r'), 2, 2},  {head + QByteArray(16, 'r'), 2, 2}, {head, 0, 2},
        {QByteArray("no zero byte"), 0, 12}, {QByteArray(1, '\0'), 0, 1},
    };
    for (const auto& r : rows) {
        WriteBytes(file, r.bytes);
        TBFDMapping* m = OpenBFDMapping(file);
        ASSERT_NE(m, nullptr) << r.bytes.toHex().constData();
        EXPECT_EQ(m->Count, r.count);
        EXPECT_EQ(m->Records - m->View, r.recordsAt);
        CloseBFDMapping(m);
    }
    WriteBytes(file, {});
    EXPECT_EQ(OpenBFDMapping(file), nullptr);
    EXPECT_EQ(OpenBFDMapping(tmp.path() + "/missing.bfd"), nullptr);
    EXPECT_TRUE(CloseBFDMapping(nullptr));
}

TEST_F(BFDFileTest, RecordsInPlace)
{
    // Header lengths 49 and 48: records off and on a float boundary.
    for (const char* name : {"Ann", "An"}) {
        const QString s = Seance(name);
        TBFDHandle h = CreateBFDFile(s, "PPG", &db);
        ASSERT_NE(h, INVALID_BFD_HANDLE);
        for (int i = 0; i < 5; ++i)
            ASSERT_TRUE(WriteBFDRecord(h, float(i) * 0.5f, float(i) * 0.01f));
        CloseBFDFile(h);

        TBFDMapping* m = OpenBFDMapping(s + "PPG.bfd");
        ASSERT_NE(m, nullptr);
        ASSERT_EQ(m->Count, 5);
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(m->Time(i), float(i) * 0.01f);
            EXPECT_EQ(m->Value(i), float(i) * 0.5f);
        }
        // Changes through the records reach the file.
        const float v = 7.0f;
        std::memcpy(m->Records + 8 * 4 + 4, &v, 4);
        CloseBFDMapping(m);
        EXPECT_EQ(ReadFileBytes(s + "PPG.bfd").right(4), QByteArray::fromHex("0000E040"));
        QDir(DataDir()).removeRecursively();
    }
}

TEST_F(BFDFileTest, ExclusiveSharing)
{
    const QString s = Seance("Ann");
    const QString file = s + "ECG.bfd";
    TBFDHandle h = CreateBFDFile(s, "ECG", &db);
    ASSERT_NE(h, INVALID_BFD_HANDLE);
    EXPECT_TRUE(::fcntl(h, F_GETFD) & FD_CLOEXEC);
    WriteBFDRecord(h, 1.0f, 0.0f);
    EXPECT_EQ(OpenBFDMapping(file), nullptr);                    // being written
    EXPECT_EQ(CreateBFDFile(s, "ECG", &db), INVALID_BFD_HANDLE); // nor created again
    CloseBFDFile(h);

    TBFDMapping* m = OpenBFDMapping(file);
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(::fcntl(m->FileHandle, F_GETFD) & FD_CLOEXEC);
    const QByteArray before = ReadFileBytes(file);
    EXPECT_EQ(CreateBFDFile(s, "ECG", &db), INVALID_BFD_HANDLE); // being read
    EXPECT_EQ(ReadFileBytes(file), before);
    EXPECT_EQ(OpenBFDMapping(file), nullptr);
    CloseBFDMapping(m);

    h = CreateBFDFile(s, "ECG", &db); // free again: replaced by a fresh file
    ASSERT_NE(h, INVALID_BFD_HANDLE);
    CloseBFDFile(h);
    EXPECT_EQ(ReadFileBytes(file).size(), 49);

    EXPECT_FALSE(WriteBFDRecord(INVALID_BFD_HANDLE, 1.0f, 1.0f));
    CloseBFDFile(INVALID_BFD_HANDLE);
    EXPECT_EQ(CreateBFDFile(tmp.path() + "/no/such/", "ECG", &db), INVALID_BFD_HANDLE);
}

TEST_F(BFDFileTest, AFullDiskNeverShiftsRecords)
{
    const QString s = Seance("Ann");
    TBFDHandle h = CreateBFDFile(s, "ECG", &db);
    ASSERT_NE(h, INVALID_BFD_HANDLE);
    // A file-size limit 3 bytes into the second record stands in for a full disk.
    rlimit saved;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 49 + 8 + 3;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The tick's records are buffered; the flush that meets the full disk reports it.
    EXPECT_TRUE(WriteBFDRecord(h, 1.0f, 1.0f));
    EXPECT_TRUE(WriteBFDRecord(h, 2.0f, 2.0f));
    EXPECT_TRUE(WriteBFDRecord(h, 3.0f, 3.0f));
    const bool flushed = FlushBFDFile(h);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(flushed);
    EXPECT_EQ(ReadFileBytes(s + "ECG.bfd").size(), 57);
    // Space again: the next record lands on a whole-record boundary.
    EXPECT_TRUE(WriteBFDRecord(h, 4.0f, 4.0f));
    EXPECT_TRUE(CloseBFDFile(h));
    TBFDMapping* m = OpenBFDMapping(s + "ECG.bfd");
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->Count, 2);
    EXPECT_EQ(m->Value(1), 4.0f);
    CloseBFDMapping(m);
}

TEST_F(BFDFileTest, RecordsReachTheFileAtEachFlushWhole)
{
    const QString s = Seance("Ann");
    TBFDHandle h = CreateBFDFile(s, "PPG", &db);
    ASSERT_NE(h, INVALID_BFD_HANDLE);
    const QString file = s + "PPG.bfd";
    // One read tick: nothing reaches the file until its flush, then all of it.
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(WriteBFDRecord(h, float(i), float(i) * 0.001f));
    EXPECT_EQ(ReadFileBytes(file).size(), 49);
    ASSERT_TRUE(FlushBFDFile(h));
    EXPECT_EQ(ReadFileBytes(file).size(), 49 + 100 * 8);
    EXPECT_TRUE(FlushBFDFile(h)); // nothing pending
    // A long run without a flush never holds more than a bounded buffer, and
    // what reaches the file early is whole records.
    for (int i = 100; i < 20000; ++i)
        ASSERT_TRUE(WriteBFDRecord(h, float(i), float(i) * 0.001f));
    const qsizetype early = ReadFileBytes(file).size();
    EXPECT_GT(early, 49 + 100 * 8);
    EXPECT_EQ((early - 49) % 8, 0);
    EXPECT_TRUE(CloseBFDFile(h));
    TBFDMapping* m = OpenBFDMapping(file);
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->Count, 20000);
    EXPECT_EQ(m->Value(19999), 19999.0f);
    EXPECT_EQ(m->Time(12345), float(12345) * 0.001f);
    CloseBFDMapping(m);
    EXPECT_FALSE(FlushBFDFile(INVALID_BFD_HANDLE));
}

TEST_F(BFDFileTest, StreamedRRDataFileHasTheFixedHeaderAndIsSharedWithNobody)
{
    const QString file = tmp.path() + "/RR.bfd";
    WriteBytes(file, "old data");
    TBFDHandle h = OpenRRDataFile(file);
    ASSERT_NE(h, INVALID_BFD_HANDLE);
    EXPECT_EQ(OpenRRDataFile(file), INVALID_BFD_HANDLE); // being written
    EXPECT_EQ(OpenBFDMapping(file), nullptr);
    EXPECT_TRUE(WriteBFDRecord(h, 812, 0.5f));
    CloseBFDFile(h);
    const QByteArray header("ECG DATA FILE\r\nVersion=1.01\r\nPatient=Neurosoft\r\n<DATA>\0", 55);
    EXPECT_EQ(ReadFileBytes(file), header + QByteArray::fromHex("0000003f00004b44"));
    EXPECT_EQ(OpenRRDataFile(tmp.path() + "/no/such/RR.bfd"), INVALID_BFD_HANDLE);
}
