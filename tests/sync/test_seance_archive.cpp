#include "SyncTestFiles.h"
#include "sync/SeanceArchive.h"
#include "sync/SyncClient.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QEvent>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <sys/stat.h>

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

bool HaveSevenZip()
{
    if (!FindSevenZipProgram().isEmpty())
        return true;
    if (qEnvironmentVariableIsSet("CI"))
        ADD_FAILURE() << "7-Zip is required under CI (scripts/setup.sh installs 7zip)";
    return false;
}

class SeanceArchive : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!HaveSevenZip())
            GTEST_SKIP() << "7-Zip is not installed";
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
    QStringList skipped;
    ASSERT_TRUE(UnpackSeanceArchive(archive, target, tmp.filePath("TEMP"), &skipped));
    EXPECT_TRUE(skipped.isEmpty()) << skipped.join(",").toStdString();
    EXPECT_EQ(Snapshot(target), Snapshot(seance));
    // The staging folder is gone.
    EXPECT_EQ(QDir(tmp.filePath("TEMP")).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList());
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

    const QString target = tmp.filePath("target");
    Put(target + "/NOEXT", "old");
    const auto before = Snapshot(target);
    for (const QString& bad : {other, cut}) {
        SCOPED_TRACE(bad.toStdString());
        EXPECT_THROW(UnpackSeanceArchive(bad, target, tmp.filePath("TEMP")), ESyncError);
        EXPECT_EQ(Snapshot(target), before);
    }
}

TEST_F(SeanceArchive, HostileNamesAndLinksNeverLeaveOrEnter)
{
    const QString target = tmp.filePath("target");
    QDir().mkpath(target);
    QFile::remove("/tmp/pulvex-absolute.txt");
    QStringList skipped;
    UnpackSeanceArchive(QStringLiteral(PULVEX_SOURCE_DIR "/tests/sync/fixtures/hostile.7z"), target,
                        tmp.filePath("TEMP"), &skipped);
    const auto snap = Snapshot(target);
    EXPECT_EQ(snap.value("good.txt"), "an ordinary answer file\n");
    for (auto it = snap.begin(); it != snap.end(); ++it)
        EXPECT_FALSE(it.value().startsWith("link:")) << it.key().toStdString();
    EXPECT_FALSE(QFile::exists(tmp.filePath("escaped.txt")));
    EXPECT_FALSE(QFile::exists(tmp.filePath("TEMP/escaped.txt")));
    EXPECT_FALSE(QFile::exists("/tmp/pulvex-absolute.txt"));
    EXPECT_TRUE(skipped.contains("link")) << skipped.join(",").toStdString();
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

// While 7-Zip works the event loop runs (timers fire, windows paint), and input
// that arrives meanwhile is dropped rather than delivered once it is done.
TEST_F(SeanceArchive, EventsRunWhilePackingAndInputIsDropped)
{
    const QString wrapper = tmp.filePath("7zz");
    Put(wrapper, QString("#!/bin/sh\nsleep 0.4\nexec '%1' \"$@\"\n").arg(FindSevenZipProgram()).toUtf8());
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
        QCoreApplication::postEvent(&receiver,
                                    new QEvent(QEvent::KeyPress));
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
    EXPECT_EQ(receiver.keys, 0);
}

TEST(SeanceArchiveProgram, AMissingProgramIsReported)
{
    SetSevenZipProgram("/nonexistent/7zz");
    QTemporaryDir tmp;
    try {
        PackSeanceArchive(tmp.path(), tmp.filePath("a.7z"));
        ADD_FAILURE() << "no error";
    } catch (const ESyncError& e) {
        EXPECT_TRUE(QString(e.what()).startsWith("Error loading library")) << e.what();
    }
    SetSevenZipProgram(QString());
}
