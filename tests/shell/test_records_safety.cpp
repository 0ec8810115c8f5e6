// The records on a full disk, among planted links and FIFOs, and their rights.
#include "DatabaseFixture.h"

#include "common/FileBytes.h"
#include "common/FullDisk.h"
#include "platform/core/DataFiles.h"
#include "shell/BFDFile.h"
#include "shell/Errors.h"
#include "shell/Paths.h"

#include <sys/stat.h>
#include <unistd.h>

using namespace pulvex;

namespace {

using test::FileMode;
using test::ReadFileBytes;

struct RootScope {
    explicit RootScope(const QString& root) { SetPrivateRoot(root); }
    ~RootScope() { SetPrivateRoot(QString()); }
};

} // namespace

TEST(RecordsOnAFullDisk, TheOldRecordStaysWholeAndTheFailureIsReported)
{
    test::FullDisk disk;
    PULVEX_MOUNT_FULL_DISK(disk);
    ASSERT_TRUE(QDir().mkpath(disk.Path() + "/DB/DATA"));
    QString guid, id;
    QByteArray record, document;
    {
        TDB db;
        db.Open(disk.Path() + "/DB");
        ASSERT_TRUE(db.Patient->Add("Ann"));
        id = db.Patient->ID();
        db.Patient->SetValue("Surname", QString::fromUtf8("Иванова Анна"));
        db.Patient->SetValue("Age", "40");
        db.Patient->SetValue("Epicrisis", "{\\rtf1 old}");
        db.Patient->Update();
        guid = db.Patient->GetValue("GUID");
        record = ReadFileBytes(id + "Info.txt");
        document = ReadFileBytes(id + "Epicrisis.rtf");
        ASSERT_GT(record.size(), 100);

        disk.Fill();
        db.Patient->SetValue("Age", "41");
        db.Patient->SetValue("Surname", QString(3000, u'Я'));
        EXPECT_THROW(db.Patient->Update(), EFileError);
        EXPECT_THROW(db.Patient->SetValue("Epicrisis", QString(9000, u'x')), EFileError);
    }
    EXPECT_EQ(ReadFileBytes(id + "Info.txt"), record);
    EXPECT_EQ(ReadFileBytes(id + "Epicrisis.rtf"), document);
    EXPECT_EQ(QDir(id).entryList(QDir::Files), (QStringList{"Epicrisis.rtf", "Info.txt"}));

    // After a restart the participant is the same one: no new identity.
    TDB again;
    again.Open(disk.Path() + "/DB");
    ASSERT_TRUE(again.Patient->Find(id));
    EXPECT_EQ(again.Patient->GetValue("GUID"), guid);
    EXPECT_EQ(again.Patient->GetValue("Age"), "40");
    EXPECT_EQ(again.Patient->GetValue("Surname"), QString::fromUtf8("Иванова Анна"));
}

TEST_F(DatabaseTest, LinksInTheDatabaseAreNeverWrittenThrough)
{
    RootScope root(tmp.path());
    const QString outside = tmp.path() + "/outside/";
    ASSERT_TRUE(QDir().mkpath(outside));
    const QStringList victim{"Name=Victim", "GUID=X"};
    SaveInfoFile(outside + "Info.txt", victim);
    const QByteArray before = ReadFileBytes(outside + "Info.txt");

    // A participant folder that is a link, and a real one whose Info.txt is.
    ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(),
                        QFile::encodeName(DataDir() + "Student0001_A").constData()),
              0);
    const QString real = Folder("Student0002_B");
    ASSERT_TRUE(QFile::link(outside + "Info.txt", real + "Info.txt"));
    Open();
    for (const QString& id : {DataDir() + "Student0001_A/", real}) {
        ASSERT_TRUE(db.Patient->Find(id)) << id.toStdString();
        db.Patient->SetValue("Age", "99");
        try {
            db.Patient->Update();
            ADD_FAILURE() << "written through " << id.toStdString();
        } catch (const EFileError& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains("символической ссылкой")) << e.what();
        }
    }
    db.Seance->WriteParentID(DataDir() + "Student0001_A/");
    EXPECT_FALSE(db.Seance->Add(QString()));
    EXPECT_EQ(ReadFileBytes(outside + "Info.txt"), before);
    EXPECT_EQ(QDir(outside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{"Info.txt"});
}

TEST_F(DatabaseTest, RecordsAreTheOwnersAloneWhateverTheUmask)
{
    ::chmod(QFile::encodeName(DBDirPath()).constData(), 0755);
    ::chmod(QFile::encodeName(DataDir()).constData(), 0755);
    const mode_t saved = ::umask(0);
    Open();
    const bool added = db.Patient->Add("Ann");
    db.Seance->WriteParentID(db.Patient->ID());
    const bool seance = added && db.Seance->Add(QString());
    const TBFDHandle h = seance ? CreateBFDFile(db.Seance->ID(), "ECG", &db) : INVALID_BFD_HANDLE;
    ::umask(saved);
    ASSERT_TRUE(seance);
    ASSERT_NE(h, INVALID_BFD_HANDLE);
    CloseBFDFile(h);
    EXPECT_EQ(FileMode(DBDirPath()), 0700u);
    EXPECT_EQ(FileMode(DataDir()), 0700u);
    for (const QString& folder : {db.Patient->ID(), db.Seance->ID()}) {
        EXPECT_EQ(FileMode(folder), 0700u) << folder.toStdString();
        EXPECT_EQ(FileMode(folder + "Info.txt"), 0600u) << folder.toStdString();
    }
    EXPECT_EQ(FileMode(db.Seance->ID() + "ECG.bfd"), 0600u);
}

TEST_F(DatabaseTest, AFifoNamedInfoTxtIsSkippedWithoutWaiting)
{
    const QString a = Folder("Student0001_A");
    const QStringList lines{"Name=B", "GUID=G"};
    const QString b = Folder("Student0002_B", &lines);
    ASSERT_EQ(::mkfifo(QFile::encodeName(a + "Info.txt").constData(), 0600), 0);
    ::alarm(20); // a hang becomes a failure of this program instead of a stuck run
    Open();
    ASSERT_EQ(db.Patient->ID(), a);
    EXPECT_TRUE(db.Patient->GetValue("GUID").isEmpty());
    db.Patient->SetValue("Age", "1");
    EXPECT_THROW(db.Patient->Update(), EFileError);
    EXPECT_TRUE(db.Patient->Next());
    EXPECT_EQ(db.Patient->GetValue("GUID"), "G");
    ::alarm(0);
}
