#include "DatabaseFixture.h"

#include "shell/FolderOps.h"

#include <QRegularExpression>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

using namespace pulvex;

TEST_F(DatabaseTest, NextParticipantNumber)
{
    struct Row {
        QStringList existing;
        QString expected;
    } rows[] = {
        {{"Student0001_A", "Student0002_B", "Student0003_C"}, "Student0004_Z"},
        {{"Student0001_A", "Student0002_B", "Student0005_C"}, "Student0004_Z"},
        {{"Student0003_A", "Student0004_B"}, "Student0002_Z"},
        {{}, "Student0001_Z"},
        // Folders without a number after the prefix are skipped by the walk.
        {{"Student0001_A", "Other", "Studentx"}, "Student0004_Z"},
    };
    for (const auto& r : rows) {
        QDir(DataDir()).removeRecursively();
        QDir().mkpath(DataDir());
        for (const QString& f : r.existing)
            Folder(f);
        Open();
        ASSERT_TRUE(db.Patient->Add("Z"));
        EXPECT_EQ(db.Patient->ID(), DataDir() + r.expected + "/")
            << r.existing.join(',').toStdString();
        EXPECT_TRUE(IsDir(db.Patient->ID()));
    }
}

TEST_F(DatabaseTest, ParticipantFolderNames)
{
    const QString forty = QString(40, u'x');
    struct Row {
        QString name;
        QString folder;
    } rows[] = {
        {"", QString::fromUtf8("Student0001_Новый")},
        {"A/B:C", "Student0001_A_B_C"},
        {"  Ann  ", "Student0001_Ann"},
        {forty, "Student0001_" + QString(28, u'x')},
        {"Ann" + QString(27, u' ') + "B", "Student0001_Ann"}, // the cut leaves blanks, trimmed off
    };
    for (const auto& r : rows) {
        QDir(DataDir()).removeRecursively();
        Open();
        ASSERT_TRUE(db.Patient->Add(r.name)) << r.name.toStdString();
        EXPECT_EQ(db.Patient->ID(), DataDir() + r.folder + "/");
        EXPECT_TRUE(IsDir(db.Patient->ID()));
        const QStringList lines = Lines(db.Patient->ID());
        EXPECT_EQ(lines.size(), 2);
        EXPECT_TRUE(QRegularExpression("^GUID=P[0-9A-F]{32}$").match(lines.value(0)).hasMatch());
    }
}

TEST_F(DatabaseTest, AddMakesOnlyTheDataFolder)
{
    QDir(DataDir()).removeRecursively();
    Open();
    ASSERT_TRUE(db.Patient->Add("Ann"));
    EXPECT_EQ(db.Patient->ID(), DataDir() + "Student0001_Ann/");

    // A fresh program folder has no database folder yet.
    QDir(DBDirPath()).removeRecursively();
    Open();
    ASSERT_TRUE(db.Patient->Add("Ann"));
    EXPECT_EQ(db.Patient->ID(), DataDir() + "Student0001_Ann/");
    EXPECT_TRUE(IsDir(db.Patient->ID()));

    // No folder above the database folder: nothing is made and nothing listed.
    TDB other;
    other.Open(tmp.path() + "/Missing/DB");
    EXPECT_FALSE(other.Patient->Add("Ann"));
    EXPECT_TRUE(other.Patient->ID().isEmpty());
    EXPECT_TRUE(other.Patient->ReadEOF());
    EXPECT_FALSE(QDir(tmp.path() + "/Missing").exists());

    // A seance under a participant folder that is gone.
    EXPECT_FALSE(other.Seance->Add(""));
    db.Seance->SetParentID(DataDir() + "Student0009_Gone/");
    EXPECT_FALSE(db.Seance->Add(""));
    EXPECT_FALSE(QDir(DataDir() + "Student0009_Gone").exists());
}

TEST_F(DatabaseTest, RenameKeepsNumberAndFollowers)
{
    Folder("Student0001_A");
    Folder("Student0002_B");
    Open();
    QStringList fired;
    QObject::connect(&db, &TDB::OnIDChanged,
                     [&](TDBObject* set, const QString& o, const QString& n) {
                         EXPECT_EQ(set, db.Patient.get());
                         fired << o << n;
                     });
    ASSERT_TRUE(db.Patient->Add("Ann"));
    const QString ann = DataDir() + "Student0003_Ann/";
    EXPECT_EQ(db.Patient->ID(), ann);
    EXPECT_TRUE(fired.isEmpty());

    db.Patient->SetValue("Surname", "X");
    db.Patient->SetValue("name", "Bob");
    const QString bob = DataDir() + "Student0003_Bob/";
    EXPECT_EQ(db.Patient->ID(), bob);
    EXPECT_EQ(fired, QStringList({ann, bob}));
    EXPECT_FALSE(IsDir(ann));
    EXPECT_TRUE(db.Patient->Update());
    EXPECT_EQ(Lines(bob).mid(1), QStringList({"name=Bob", "Surname=X"}));
    EXPECT_EQ(db.Patient->GetValue("Name"), "Bob");
    EXPECT_EQ(db.Patient->GetValue("Surname"), "X");
    // The listing follows: the record is found under its new identifier.
    EXPECT_TRUE(db.Patient->First());
    EXPECT_TRUE(db.Patient->Find(bob));
    EXPECT_FALSE(db.Patient->Find(ann));
}

TEST_F(DatabaseTest, RenameNeverReplacesAFolder)
{
    Open();
    ASSERT_TRUE(db.Patient->Add("Ann"));
    const QString ann = db.Patient->ID();
    // An empty folder: the one a plain rename would silently replace.
    const QString taken = Folder("Student0001_Bob");
    int fired = 0;
    QObject::connect(&db, &TDB::OnIDChanged, [&] { ++fired; });

    db.Patient->SetValue("Name", "Bob");
    EXPECT_EQ(db.Patient->ID(), ann);
    EXPECT_EQ(fired, 0);
    EXPECT_TRUE(IsDir(ann));
    EXPECT_TRUE(QDir(taken).isEmpty());
    // The change is not lost: it is written into the folder the record kept.
    EXPECT_TRUE(db.Patient->Update());
    EXPECT_EQ(InfoGetValue(Lines(ann), "Name"), "Bob");
}

TEST_F(DatabaseTest, CursorMoves)
{
    Open();
    TPatientDBObject& p = *db.Patient;
    EXPECT_FALSE(p.First());
    EXPECT_TRUE(p.ID().isEmpty());
    EXPECT_TRUE(p.BOF());
    EXPECT_TRUE(p.ReadEOF());
    EXPECT_FALSE(p.Next());
    EXPECT_FALSE(p.Prev());
    EXPECT_FALSE(p.Last());
    EXPECT_TRUE(p.ID().isEmpty());

    const QString a = Folder("Student0001_A"), b = Folder("student0002_b"),
                  c = Folder("Student0003_C");
    Folder(".hidden");
    QFile(DataDir() + "file.txt").open(QIODevice::WriteOnly);
    Open();
    EXPECT_EQ(p.ID(), a);  // listing positions on the first record
    EXPECT_TRUE(p.Prev()); // stays on the first
    EXPECT_EQ(p.ID(), a);
    EXPECT_TRUE(p.Next());
    EXPECT_EQ(p.ID(), b);
    EXPECT_TRUE(p.Next());
    EXPECT_EQ(p.ID(), c);
    EXPECT_FALSE(p.Next());
    EXPECT_TRUE(p.ReadEOF());
    EXPECT_TRUE(p.ID().isEmpty());
    EXPECT_FALSE(p.Next());
    EXPECT_TRUE(p.Prev());
    EXPECT_EQ(p.ID(), c);
    EXPECT_TRUE(p.Last());
    EXPECT_EQ(p.ID(), c);
    EXPECT_TRUE(p.First());
    EXPECT_EQ(p.ID(), a);
}

TEST_F(DatabaseTest, FindIgnoresLetterCase)
{
    Folder("Student0001_A");
    const QString b = Folder(QString::fromUtf8("Student0002_Борис"));
    Folder("Student0003_C");
    Open();
    EXPECT_TRUE(db.Patient->Find(b.toUpper()));
    EXPECT_EQ(db.Patient->ID(), b);
    EXPECT_FALSE(db.Patient->Find(DataDir() + "Student0004_D/"));
    EXPECT_EQ(db.Patient->ID(), b);
}

TEST_F(DatabaseTest, GUIDOnLoad)
{
    const QStringList old{"Name=A"};
    const QString a = Folder("Student0001_A", &old);
    const QString b = Folder("Student0002_B");
    Open();
    const QStringList lines = Lines(a);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], "Name=A");
    EXPECT_TRUE(QRegularExpression("^GUID=P[0-9A-F]{32}$").match(lines[1]).hasMatch());
    EXPECT_EQ(db.Patient->GetValue("GUID"), lines[1].mid(5));
    // Listed again: the stored GUID stays.
    Open();
    EXPECT_EQ(Lines(a), lines);
    // A folder without "Info.txt" gets none.
    ASSERT_TRUE(db.Patient->Find(b));
    EXPECT_TRUE(db.Patient->GetValue("GUID").isEmpty());
    EXPECT_FALSE(QFile::exists(b + "Info.txt"));

    db.Seance->SetParentID(a);
    EXPECT_TRUE(db.Seance->Create_GUID().startsWith(u'S'));
    EXPECT_EQ(db.Seance->Create_GUID().size(), 33);
}

TEST_F(DatabaseTest, GetParentIDFromID)
{
    struct Row {
        QString id, parent;
    } rows[] = {
        {"/db/DATA/Student0001_A/Testblock2013-05-14-10-22-33/", "/db/DATA/Student0001_A/"},
        {"/db/DATA/Student0001_A/", "/db/DATA/"},
        {"/db/DATA/Student0001_A/Testblock2013-05-14-10-22-33/2_",
         "/db/DATA/Student0001_A/Testblock2013-05-14-10-22-33/"},
        {"no-slash", ""},
        {"/", ""},
        {"", ""},
    };
    for (const auto& r : rows)
        EXPECT_EQ(db.GetParentIDFromID(r.id), r.parent) << r.id.toStdString();
}

TEST_F(DatabaseTest, DatedNamesNeverShareAFolder)
{
    Open();
    ASSERT_TRUE(db.Patient->Add("Ann"));
    TSeanceDBObject& s = *db.Seance;
    const QDateTime t(QDate(2013, 5, 14), QTime(10, 22, 33));
    s.Clock = [&] { return t; };
    s.SetParentID(db.Patient->ID());
    ASSERT_TRUE(s.Add(""));
    const QString first = s.ID();
    EXPECT_EQ(first, db.Patient->ID() + "Testblock2013-05-14-10-22-33/");
    ASSERT_TRUE(s.Add(""));
    EXPECT_EQ(s.ID(), db.Patient->ID() + "Testblock2013-05-14-10-22-34/");
    // Named in the same second: the taken name of the first is passed over, the
    // record's own counts as free.
    s.SetValue("Name", "");
    EXPECT_EQ(s.ID(), db.Patient->ID() + "Testblock2013-05-14-10-22-34/");
    s.SetValue("Name", "Evening");
    EXPECT_EQ(s.ID(), db.Patient->ID() + "Testblock2013-05-14-10-22-33_Eve/"); // 32 characters
    EXPECT_TRUE(IsDir(first));
}

TEST_F(DatabaseTest, DeleteRemovesTheFolderButNeverFollowsLinks)
{
    const QString outside = tmp.path() + "/outside/";
    QDir().mkpath(outside);
    QFile keep(outside + "keep.txt");
    ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
    keep.close();
    const QString a = Folder("Student0001_A");
    Folder("Student0001_A/Testblock2013-05-14-10-22-33/deep");
    ASSERT_EQ(::symlink(outside.toUtf8().constData(), (a + "link").toUtf8().constData()), 0);
    const QString b = Folder("Student0002_B");
    Open();
    ASSERT_EQ(db.Patient->ID(), a);
    EXPECT_TRUE(db.Patient->Delete());
    EXPECT_FALSE(QFileInfo::exists(a));
    EXPECT_TRUE(QFile::exists(outside + "keep.txt"));
    EXPECT_EQ(db.Patient->ID(), b);
    EXPECT_TRUE(db.Patient->Delete());
    EXPECT_FALSE(db.Patient->Delete()); // nothing current
}

namespace {
// Makes the file undeletable (immutable as root, a read-only folder otherwise).
bool Pin(const QString& file, bool on)
{
    if (::geteuid() != 0)
        return QFile::setPermissions(QFileInfo(file).path(),
                                     on ? QFile::ReadOwner | QFile::ExeOwner
                                        : QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const int fd = ::open(file.toUtf8().constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return ok;
}
} // namespace

TEST_F(DatabaseTest, DeleteReportsAFolderLeftBehind)
{
    const QString a = Folder("Student0001_A");
    Folder("Student0001_A/sub");
    QFile f(a + "sub/pinned");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    if (!Pin(a + "sub/pinned", true))
        GTEST_SKIP() << "cannot make a file undeletable here";
    Open();
    EXPECT_FALSE(db.Patient->Delete());
    EXPECT_EQ(db.Patient->ID(), a); // still listed and current
    EXPECT_TRUE(IsDir(a));
    Pin(a + "sub/pinned", false);
    EXPECT_TRUE(db.Patient->Delete());
    EXPECT_FALSE(IsDir(a));
}

TEST_F(DatabaseTest, UpdateWritesOnlyChangedExistingRecords)
{
    const QString a = Folder("Student0001_A");
    Open();
    EXPECT_FALSE(db.Patient->Update());
    db.Patient->SetValue("Note", "a\r\nb");
    EXPECT_FALSE(QFile::exists(a + "Info.txt")); // nothing before Update
    EXPECT_TRUE(db.Patient->Update());
    EXPECT_EQ(Lines(a), QStringList({"Note=a^nb"}));
    EXPECT_EQ(db.Patient->GetValue("NOTE"), "a\r\nb");
    // The folder is gone: the change is dropped.
    db.Patient->SetValue("Note", "c");
    ASSERT_TRUE(RemoveFolderTree(a));
    EXPECT_FALSE(db.Patient->Update());
    EXPECT_FALSE(IsDir(a));
}

TEST_F(DatabaseTest, SetValuesOfTheSets)
{
    Open();
    ASSERT_TRUE(db.Patient->Add("Ann"));
    const QString p = db.Patient->ID();
    TPatientDBObject& pat = *db.Patient;
    // Documents are files of their own; only the exact document names count.
    pat.SetValue("Epicrisis", QString::fromUtf8("{\\rtf1 Текст}"));
    pat.SetValue("options", "x=1");
    pat.SetValue("epicrisis", "line");
    EXPECT_EQ(pat.GetValue("Epicrisis"), QString::fromUtf8("{\\rtf1 Текст}"));
    EXPECT_TRUE(QFile::exists(p + "Epicrisis.rtf"));
    EXPECT_EQ(pat.GetValue("OPTIONS"), "x=1");
    EXPECT_TRUE(QFile::exists(p + "Options.txt"));
    EXPECT_TRUE(pat.GetValue("General Info").isEmpty());
    pat.Update();
    EXPECT_EQ(InfoGetValue(Lines(p), "epicrisis"), "line");
    EXPECT_EQ(pat.VNickName(), "Ann");
    pat.SetVAge("33");
    EXPECT_EQ(pat.GetValue("Age"), "33");

    db.Seance->SetParentID(p);
    ASSERT_TRUE(db.Seance->Add(""));
    db.Seance->SetValue("description", "a\r\nb");
    db.Seance->Update();
    EXPECT_EQ(InfoGetValue(Lines(db.Seance->ID()), "Description"), "a^^b");
    EXPECT_EQ(db.Seance->GetValue("Description"), "a\r\nb");
}

TEST_F(DatabaseTest, ExchangeSwapsNumbers)
{
    const QStringList la{"Name=A"}, lb{"Name=B"};
    QString a = Folder("Student0001_A", &la), b = Folder("Student0002_B", &lb);
    Open();
    EXPECT_TRUE(db.Patient->Exchange(a, b));
    EXPECT_EQ(a, DataDir() + "Student0002_A/");
    EXPECT_EQ(b, DataDir() + "Student0001_B/");
    EXPECT_EQ(InfoGetValue(Lines(a), "Name"), "A");
    EXPECT_EQ(InfoGetValue(Lines(b), "Name"), "B");
    EXPECT_FALSE(IsDir(DataDir() + "Tmp/"));
    QString missing = DataDir() + "Student0009_X/";
    EXPECT_FALSE(db.Patient->Exchange(a, missing));
}

TEST_F(DatabaseTest, SessionHasData)
{
    const QString s = Folder("Student0001_A/Testblock2013-05-14-10-22-33");
    EXPECT_FALSE(db.SessionHasData(s));
    QFile(s + "2_ECG.DAT").open(QIODevice::WriteOnly);
    EXPECT_TRUE(db.SessionHasData(s));
    EXPECT_TRUE(db.SessionHasData(s + "2_"));
    EXPECT_FALSE(db.SessionHasData(s + "3_"));
}
