#include "SyncTestFiles.h"
#include "common/FullDisk.h"
#include "platform/core/SafeFormat.h"
#include "shell/lang/LangTables.h"
#include "sync/SeanceArchive.h"
#include "sync/SyncClient.h"
#include "tests/common/Requirements.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QEvent>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace pulvex;
using namespace pulvex::test;

namespace {

// Every entry below a folder with its bytes (links as their target text).
QMap<QString, QByteArray> Snapshot(const QString& dir)
{
    QMap<QString, QByteArray> out;
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        const QFileInfo fi(p);
        const QString rel = QDir(dir).relativeFilePath(p);
        if (fi.isSymLink())
            out[rel] = "link:" + fi.symLinkTarget().toUtf8();
        else if (fi.isFile()) {
            QFile f(p);
            f.open(QIODevice::ReadOnly);
            out[rel] = f.readAll();
        } else
            out[rel] = "dir";
    }
    return out;
}

class SeanceArchive : public ::testing::Test {
protected:
    void SetUp() override
    {
        PULVEX_REQUIRE(!FindSevenZipProgram().isEmpty(),
                       "7-Zip is not installed (scripts/setup.sh installs 7zip)");
        seance = tmp.filePath("DB/DATA/P/S");
        Put(seance + "/NOEXT", "no extension");
        Put(seance + "/.hidden", "hidden");
        Put(seance + "/sub/deep.dat", QByteArray(70000, 'd'));
        Put(seance + "/Кириллица.txt", "Кириллица");
        archive = tmp.filePath("TEMP/S.1");
        QDir().mkpath(tmp.filePath("TEMP"));
    }
    QTemporaryDir tmp;
    QString seance, archive;
};

} // namespace

TEST_F(SeanceArchive, RoundTripKeepsEveryNameAndIsEncrypted)
{
    ASSERT_TRUE(PackSeanceArchive(seance, archive));
    QProcess list;
    list.start(FindSevenZipProgram(), {"l", "-slt", "-p", "--", archive});
    list.write("mwrHoa71\n");
    list.closeWriteChannel();
    ASSERT_TRUE(list.waitForFinished(20000));
    const QString out = QString::fromUtf8(list.readAll());
    EXPECT_TRUE(out.contains("7zAES")) << out.toStdString();

    const QString target = tmp.filePath("unpacked");
    QDir().mkpath(target);
    TUnpackReport report;
    ASSERT_TRUE(UnpackSeanceArchive(archive, target, tmp.filePath("TEMP"), &report));
    EXPECT_TRUE(report.Skipped.isEmpty()) << report.Skipped.join(",").toStdString();
    EXPECT_EQ(Snapshot(target), Snapshot(seance));
    // The staging folder is gone.
    EXPECT_EQ(QDir(tmp.filePath("TEMP")).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
              QStringList());
}

TEST_F(SeanceArchive, UnpackReplacesNamesakesAndKeepsOtherFiles)
{
    ASSERT_TRUE(PackSeanceArchive(seance, archive));
    const QString target = tmp.filePath("target");
    Put(target + "/NOEXT", "old");
    Put(target + "/z.rvf", "conclusion stays");
    ASSERT_TRUE(UnpackSeanceArchive(archive, target, tmp.filePath("TEMP")));
    auto snap = Snapshot(target);
    EXPECT_EQ(snap["NOEXT"], "no extension");
    EXPECT_EQ(snap["z.rvf"], "conclusion stays");
}

TEST_F(SeanceArchive, WrongPasswordOrTruncatedArchiveRaisesAndLeavesTheFolderAlone)
{
    // An archive under another password, packed by 7-Zip itself.
    const QString other = tmp.filePath("TEMP/other.7z");
    QProcess p;
    p.setWorkingDirectory(seance);
    p.start(FindSevenZipProgram(), {"a", "-t7z", "-p", "-bd", "-y", "--", other, "*"});
    p.write("another\n");
    p.closeWriteChannel();
    ASSERT_TRUE(p.waitForFinished(20000));
    ASSERT_EQ(p.exitCode(), 0);

    ASSERT_TRUE(PackSeanceArchive(seance, archive));
    QFile full(archive);
    full.open(QIODevice::ReadOnly);
    const QByteArray bytes = full.readAll();
    const QString cut = tmp.filePath("TEMP/cut.7z");
    Put(cut, bytes.left(bytes.size() / 2));
    const QString empty = tmp.filePath("TEMP/empty.7z"); // a download that ended at once
    Put(empty, QByteArray());

    const QString target = tmp.filePath("target");
    Put(target + "/NOEXT", "old");
    const auto before = Snapshot(target);
    // 7-Zip's own reason reaches the message, with its exit code.
    const std::pair<QString, const char*> rows[] = {
        {other, "Wrong password"},
        {cut, "Unexpected end of archive"},
        {empty, "Cannot open the file as [7z] archive"}};
    for (const auto& [bad, reason] : rows) {
        SCOPED_TRACE(bad.toStdString());
        QString error;
        try {
            UnpackSeanceArchive(bad, target, tmp.filePath("TEMP"));
        } catch (const ESyncError& e) {
            error = QString::fromUtf8(e.what());
        }
        EXPECT_TRUE(error.contains(reason)) << error.toStdString();
        EXPECT_TRUE(
            error.startsWith(SafeFormat(GetLangText("sync.err.unpack", QString()), bad, 2) + "\n"))
            << error.toStdString();
        EXPECT_EQ(Snapshot(target), before);
    }
}

// The declared sizes are weighed against the room before anything is written;
// a disk that fills while 7-Zip writes shows 7-Zip's reason. Either way the
// seance is untouched and nothing is left behind.
TEST_F(SeanceArchive, NoRoomIsRefusedBeforeWritingAndAFullDiskShowsItsReason)
{
    FullDisk disk;
    QString why;
    PULVEX_REQUIRE(disk.Mount(why), why.toStdString());
    const QString target = disk.Path() + "/seance";
    Put(target + "/RR.bfd", "old beats");
    const QString staging = disk.Path() + "/TEMP";
    QDir().mkpath(staging);
    const auto before = Snapshot(target);

    const QString big = tmp.filePath("big");
    Put(big + "/PPG.bfd", QByteArray(1 << 20, '\0')); // packs small, unpacks larger than the disk
    const QString bigArchive = tmp.filePath("big.7z");
    ASSERT_TRUE(PackSeanceArchive(big, bigArchive));
    const QString small = tmp.filePath("small");
    Put(small + "/RR.bfd", Bfd(3));
    const QString smallArchive = tmp.filePath("small.7z");
    ASSERT_TRUE(PackSeanceArchive(small, smallArchive));
    // Another program takes the last page just as 7-Zip starts writing.
    const QString wrapper = tmp.filePath("7zz");
    Put(wrapper, QString("#!/bin/sh\n[ \"$1\" = x ] && cat /dev/zero > '%1/.filler' "
                         "2>/dev/null\nexec '%2' \"$@\"\n")
                     .arg(disk.Path(), FindSevenZipProgram())
                     .toUtf8());
    QFile::setPermissions(wrapper, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // Neither is the answer's fault: it is not refused, and stays for a later try.
    struct Row {
        const char* name;
        QString archive, program, reason;
    };
    const Row rows[] = {
        {"no room", bigArchive, QString(),
         GetLangText("sync.err.noroom", QString()).section("%s", 0, 0)},
        {"full disk", smallArchive, wrapper, "No space left on device"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SetSevenZipProgram(row.program);
        QString error;
        try {
            UnpackSeanceArchive(row.archive, target, staging);
        } catch (const EAnswerRefused& e) {
            ADD_FAILURE() << "refused: " << e.what();
        } catch (const ESyncError& e) {
            error = QString::fromUtf8(e.what());
        }
        SetSevenZipProgram(QString());
        EXPECT_TRUE(error.contains(row.reason)) << error.toStdString();
        EXPECT_EQ(Snapshot(target), before);
        EXPECT_EQ(QDir(staging).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList());
        disk.Free();
    }
}

// Names are judged as the archive holds them, before 7-Zip quietly rewrites
// "../" and a leading "/": only the clean file lands, every other entry is
// named, printable, among the skipped.
TEST_F(SeanceArchive, HostileNamesAndLinksNeverLeaveOrEnter)
{
    const QString target = tmp.filePath("target");
    QDir().mkpath(target);
    QFile::remove("/tmp/pulvex-absolute.txt");
    TUnpackReport report;
    UnpackSeanceArchive(QStringLiteral(PULVEX_SOURCE_DIR "/tests/sync/fixtures/hostile.7z"), target,
                        tmp.filePath("TEMP"), &report);
    const QStringList& skipped = report.Skipped;
    const auto snap = Snapshot(target);
    EXPECT_EQ(snap.keys(), QStringList{"good.txt"});
    EXPECT_EQ(snap.value("good.txt"), "an ordinary answer file\n");
    EXPECT_FALSE(QFile::exists(tmp.filePath("escaped.txt")));
    EXPECT_FALSE(QFile::exists(tmp.filePath("TEMP/escaped.txt")));
    EXPECT_FALSE(QFile::exists("/tmp/pulvex-absolute.txt"));
    const QStringList named = {"../escaped.txt",   "/tmp/pulvex-absolute.txt", "link",
                               "../../escape.txt", "Приложения/../../x.txt",   "tab\\x09name.txt"};
    for (const QString& name : named)
        EXPECT_TRUE(skipped.contains(name))
            << name.toStdString() << " in " << skipped.join(",").toStdString();
    // The line feed and the bytes that are not UTF-8 are named too, in a form a log line can hold.
    EXPECT_EQ(skipped.size(), named.size() + 2) << skipped.join(",").toStdString();
    for (const QString& name : skipped)
        EXPECT_FALSE(name.contains(QRegularExpression("[\\x00-\\x1f\\x7f]"))) << name.toStdString();
    EXPECT_EQ(QDir(tmp.filePath("TEMP")).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
              QStringList());
}

TEST_F(SeanceArchive, ThePasswordIsNeverAnArgument)
{
    // A stand-in for 7-Zip that records its arguments and hands over to the real one.
    const QString log = tmp.filePath("args.log");
    const QString wrapper = tmp.filePath("7zz");
    Put(wrapper, QString("#!/bin/sh\necho \"$@\" >> '%1'\nexec '%2' \"$@\"\n")
                     .arg(log, FindSevenZipProgram())
                     .toUtf8());
    QFile::setPermissions(wrapper, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    SetSevenZipProgram(wrapper);
    const QString target = tmp.filePath("target");
    QDir().mkpath(target);
    QString error;
    try {
        PackSeanceArchive(seance, archive);
        UnpackSeanceArchive(archive, target, tmp.filePath("TEMP"));
    } catch (const ESyncError& e) {
        error = e.what();
    }
    SetSevenZipProgram(QString());
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray args = f.readAll();
    EXPECT_TRUE(args.contains("a -t7z -p ")) << args.constData();
    EXPECT_TRUE(args.contains("\nx -bd -y -o")) << args.constData();
    EXPECT_FALSE(args.contains(SeanceArchivePassword)) << args.constData();
}

// While 7-Zip works the event loop runs (timers fire, windows paint), and what the
// program posts itself meanwhile arrives. What the user's input to the windows
// meets is tested where there are windows (tests/platform/gui, tests/mainwindow).
TEST_F(SeanceArchive, EventsRunWhilePacking)
{
    const QString wrapper = tmp.filePath("7zz");
    Put(wrapper,
        QString("#!/bin/sh\nsleep 0.4\nexec '%1' \"$@\"\n").arg(FindSevenZipProgram()).toUtf8());
    QFile::setPermissions(wrapper, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    SetSevenZipProgram(wrapper);
    const QString seance = tmp.filePath("seance");
    QDir().mkpath(seance);
    Put(seance + "/Info.txt", "x\n");

    struct Receiver : QObject {
        int keys = 0;
        bool event(QEvent* e) override
        {
            if (e->type() == QEvent::KeyPress)
                ++keys;
            return QObject::event(e);
        }
    } receiver;
    bool timerRan = false;
    QTimer::singleShot(50, [&] {
        timerRan = true;
        QCoreApplication::postEvent(&receiver, new QEvent(QEvent::KeyPress));
    });
    QString error;
    try {
        PackSeanceArchive(seance, tmp.filePath("a.7z"));
    } catch (const ESyncError& e) {
        error = e.what();
    }
    SetSevenZipProgram(QString());
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_TRUE(timerRan);
    QCoreApplication::processEvents();
    EXPECT_EQ(receiver.keys, 1);
}

// A receive killed at any rename of its swap is undone at the next start: the
// seance holds its old files, all of them, and TEMP/ holds nothing. Left alone
// it puts every new file in place, takes away the exclusions of the replaced
// beats, and leaves the files private.
TEST_F(SeanceArchive, KilledAtEveryRenameTheNextStartRollsBack)
{
    const QString target = tmp.filePath("DB/DATA/P/T");
    const QString answer = tmp.filePath("answer");
    // name, the seance's file, the answer's file (null: none)
    const std::tuple<const char*, QByteArray, QByteArray> files[] = {
        {"Info.txt", "Caption=old", "Caption=new"},
        {"PPG.bfd", Bfd(20), Bfd(30)},
        {"RR.bfd", Bfd(5), Bfd(7)},
        {"badrr.dat", "3\r\n", QByteArray()},
        {"z.rvf", "old conclusion", "new conclusion"},
        {"sub/extra.txt", QByteArray(), "new file"},
    };
    for (const auto& [name, mine, theirs] : files) {
        if (!mine.isNull())
            Put(target + "/" + name, mine);
        if (!theirs.isNull())
            Put(answer + "/" + name, theirs);
    }
    ASSERT_TRUE(PackSeanceArchive(answer, archive));
    const QString staging = tmp.filePath("STAGE");
    const auto before = Snapshot(target);

    int renames = 0;
    for (int k = 1;; ++k) {
        SCOPED_TRACE(k);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            int n = 0;
            SetUnpackRenameHook([&n, k] {
                if (++n == k)
                    ::raise(SIGKILL);
            });
            try {
                UnpackSeanceArchive(archive, target, staging);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "%s\n", e.what());
                ::_exit(3);
            }
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        if (WIFEXITED(status)) {
            ASSERT_EQ(WEXITSTATUS(status), 0);
            renames = k - 1;
            break;
        }
        ASSERT_TRUE(WIFSIGNALED(status));
        RecoverSeanceUnpacks(staging);
        EXPECT_EQ(Snapshot(target), before);
        EXPECT_EQ(QDir(staging).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList());
        ASSERT_LT(k, 50);
    }
    // Four files replaced, one added, the replaced notes kept, one taken away,
    // and the point before the commit.
    EXPECT_EQ(renames, 4 * 2 + 1 + 1 + 1 + 1);

    ASSERT_TRUE(UnpackSeanceArchive(archive, target, staging));
    auto after = Snapshot(target);
    EXPECT_EQ(after.value("Info.txt"), "Caption=new");
    EXPECT_EQ(after.value("PPG.bfd"), Bfd(30));
    EXPECT_EQ(after.value("RR.bfd"), Bfd(7));
    EXPECT_EQ(after.value("z.rvf"), "new conclusion");
    const QStringList kept = after.keys().filter(QRegularExpression("^z\\.before-answer-.*\\.rvf$"));
    ASSERT_EQ(kept.size(), 1) << after.keys().join(",").toStdString();
    EXPECT_EQ(after.value(kept[0]), "old conclusion");
    EXPECT_EQ(after.value("sub/extra.txt"), "new file");
    EXPECT_FALSE(after.contains("badrr.dat")) << "the old exclusions went with the old beats";
    EXPECT_EQ(QFileInfo(target + "/RR.bfd").permissions() & 0x0FFF &
                  ~(QFile::ReadUser | QFile::WriteUser | QFile::ReadOwner | QFile::WriteOwner),
              QFile::Permissions());
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(target + "/sub/extra.txt").constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(QDir(staging).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList());

    // An answer that brings its own exclusions keeps them.
    Put(answer + "/badrr.dat", "5\r\n");
    QFile::remove(archive);
    ASSERT_TRUE(PackSeanceArchive(answer, archive));
    ASSERT_TRUE(UnpackSeanceArchive(archive, target, staging));
    EXPECT_EQ(Get(target + "/badrr.dat"), "5\r\n");
}

// Nothing under a link entry lands, not even in a real folder of the link's
// name: the link and everything under it are named among the skipped.
TEST_F(SeanceArchive, NothingUnderALinkLands)
{
    const QString linkSide = tmp.filePath("A"), fileSide = tmp.filePath("B");
    QDir().mkpath(linkSide);
    ASSERT_TRUE(QFile::link(tmp.path(), linkSide + "/outlink"));
    Put(fileSide + "/outlink/through.txt", "under the link");
    Put(fileSide + "/good.txt", "good");
    // Two runs of 7-Zip: the link as a link, then a file under its name.
    struct Run {
        QString dir;
        QStringList options, names;
    };
    for (const Run& run : {Run{linkSide, {"-snl"}, {"outlink"}},
                           Run{fileSide, {}, {"outlink/through.txt", "good.txt"}}}) {
        QProcess p;
        p.setWorkingDirectory(run.dir);
        p.start(FindSevenZipProgram(), QStringList{"a", "-t7z", "-p", "-bd"} + run.options +
                                           QStringList{"--", archive} + run.names);
        p.write("mwrHoa71\n");
        p.closeWriteChannel();
        ASSERT_TRUE(p.waitForFinished(60000));
        ASSERT_EQ(p.exitCode(), 0);
    }
    const QString target = tmp.filePath("target");
    QDir().mkpath(target);
    TUnpackReport report;
    ASSERT_TRUE(UnpackSeanceArchive(archive, target, tmp.filePath("TEMP"), &report));
    EXPECT_EQ(Snapshot(target).keys(), QStringList{"good.txt"});
    EXPECT_EQ(report.Skipped, QStringList({"outlink", "outlink/through.txt"}));
}

TEST(SeanceArchiveProgram, AMissingProgramIsReported)
{
    SetSevenZipProgram("/nonexistent/7zz");
    QTemporaryDir tmp;
    try {
        PackSeanceArchive(tmp.path(), tmp.filePath("a.7z"));
        ADD_FAILURE() << "no error";
    } catch (const ESyncError& e) {
        EXPECT_EQ(
            QString::fromUtf8(e.what()),
            SafeFormat(GetLangText("sync.err.nolibrary", QString()), QString("/nonexistent/7zz")));
    }
    SetSevenZipProgram(QString());
}

// A received signal file is judged by what it holds; one that cannot be read
// is this computer's trouble, never a verdict on the answer.
TEST(SignalFileJudge, AFileThatCannotBeReadIsNoVerdict)
{
    QTemporaryDir tmp;
    struct Row {
        const char* name;
        std::optional<QByteArray> bytes; // none: no file
        bool damaged, unread;
    };
    const Row rows[] = {
        {"sound", Bfd(10), false, false},
        {"its header cut", Bfd(10).left(20), true, false},
        {"its last record cut", Bfd(10).chopped(3), true, false},
        {"not there", std::nullopt, false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QString path = tmp.filePath(QString("%1.bfd").arg(&row - rows));
        if (row.bytes)
            Put(path, *row.bytes);
        QString failure;
        EXPECT_EQ(!JudgeSignalFile(path, &failure).isEmpty(), row.damaged);
        EXPECT_EQ(!failure.isEmpty(), row.unread) << failure.toStdString();
        if (row.unread) {
            EXPECT_TRUE(failure.contains(path)) << failure.toStdString();
        }
    }
}
