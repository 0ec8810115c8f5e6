// The program file as the build leaves it: an ordinary program whose needed libraries
// are complete, so it starts whatever binding the loader is told to do, and which
// holds no path of the build tree. Read with binutils and started as a user would.
#include "common/ProgramFolder.h"
#include "common/Requirements.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kProgram = QStringLiteral(PULVEX_APP_DIR "/Pulvex");

// The merged output of a tool that ran to its end; empty (and why in `error`) otherwise.
QByteArray RunTool(const QString& tool, const QStringList& args, QString* error)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(tool, args);
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        *error = tool + ' ' + args.join(' ') + ": " + p.errorString() + ' ' +
                 QString::fromLocal8Bit(p.readAll());
        return {};
    }
    return p.readAll();
}

// A program folder of the test's own: the built program's files, with the program
// itself under its name (a hard link or a copy: it finds its modules and its database
// beside its own file) and a database folder as an older version left it, open to all.
bool LayOutProgramFolder(const QString& folder)
{
    const QByteArray data = QFile::encodeName(folder + QStringLiteral("/DB/DATA"));
    return pulvex::test::LinkBuiltProgramFiles(folder) &&
           pulvex::test::LinkOrCopy(kProgram, folder + QStringLiteral("/Pulvex")) &&
           QDir(folder).mkpath(QStringLiteral("DB/DATA")) && ::chmod(data.constData(), 0755) == 0;
}

// The runs of printable characters, as strings(1) lists them.
QList<QByteArray> PrintableStrings(const QByteArray& bytes)
{
    QList<QByteArray> strings;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= bytes.size(); ++i) {
        if (i < bytes.size() && bytes[i] >= 0x20 && bytes[i] < 0x7f)
            continue;
        if (i - start >= 4)
            strings << bytes.mid(start, i - start);
        start = i + 1;
    }
    return strings;
}

bool NamesASource(const QByteArray& s)
{
    for (const char* suffix : {".cpp", ".c", ".h", ".hpp"})
        if (s.endsWith(suffix))
            return true;
    return false;
}

mode_t Mode(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

} // namespace

// Every symbol the program refers to is found in the libraries it names as needed.
TEST(ProgramFile, ItsNeededLibrariesDefineEverySymbolItUses)
{
    ASSERT_TRUE(QFile::exists(kProgram));
    QString error;
    const QByteArray out = RunTool(QStringLiteral("ldd"), {QStringLiteral("-r"), kProgram}, &error);
    PULVEX_REQUIRE(!out.isEmpty(), "ldd: " + error.toStdString());
    EXPECT_TRUE(out.contains("libQt6Charts.so.6")) << out.constData();
    EXPECT_FALSE(out.contains("undefined symbol")) << out.constData();
    EXPECT_FALSE(out.contains("not found")) << out.constData();
}

// What the program loads into memory names no file of the build tree: its modules are
// found beside it, not where the build put them. Debug information, which names the
// build's folders as any does, is stripped from a copy first; what is left may still
// name the build's generated sources (the sanitizers' and assertions' records of where
// a check sits), which the program never opens.
TEST(ProgramFile, ItHoldsNoPathOfTheBuildTree)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString stripped = dir.filePath(QStringLiteral("Pulvex"));
    QString error;
    RunTool(QStringLiteral("strip"), {QStringLiteral("-o"), stripped, kProgram}, &error);
    QFile file(stripped);
    PULVEX_REQUIRE(file.open(QIODevice::ReadOnly), "strip (binutils): " + error.toStdString());
    const QByteArray bytes = file.readAll();
    ASSERT_GT(bytes.size(), 1 << 20);
    const QList<QByteArray> strings = PrintableStrings(bytes);
    EXPECT_TRUE(strings.contains("pulvex_sound.so")); // the search sees the modules' names
    for (const QByteArray& s : strings)
        if (s.contains(PULVEX_BINARY_DIR) && !NamesASource(s))
            ADD_FAILURE() << s.constData();
}

// Started with every symbol bound before main(), as under "-z now" linking, the program
// opens its database and shows its main window: its first show makes the database
// folder the owner's alone.
TEST(ProgramFile, StartsToItsMainWindowWithEverySymbolBoundAtLoad)
{
    QTemporaryDir folder(QFileInfo(QStringLiteral(PULVEX_APP_DIR)).path() +
                         QStringLiteral("/program-XXXXXX"));
    ASSERT_TRUE(folder.isValid());
    ASSERT_TRUE(LayOutProgramFolder(folder.path()));
    const QString data = folder.filePath(QStringLiteral("DB/DATA"));
    ASSERT_EQ(Mode(data), 0755u);

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LD_BIND_NOW"), QStringLiteral("1"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(folder.path());
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(folder.filePath(QStringLiteral("Pulvex")), {});
    ASSERT_TRUE(program.waitForStarted(60000)) << program.errorString().toStdString();
    // A hang guard only: the window comes in well under a second.
    for (int i = 0; i < 1200 && Mode(data) != 0700 && program.state() == QProcess::Running; ++i)
        program.waitForFinished(50);
    const bool running = program.state() == QProcess::Running;
    program.kill();
    program.waitForFinished(60000);
    EXPECT_TRUE(running) << "ended with " << program.exitCode() << ": "
                         << program.readAll().constData();
    EXPECT_EQ(Mode(data), 0700u);
}

// Started where /proc is not mounted (a container or a chroot set up without it), or
// from a folder removed since, the program cannot know its own folder. It says so and
// ends, and takes nothing from the folder it was started from in its place: no
// database made there, no driver loaded from there, and the removed folder is not made
// anew.
TEST(ProgramFile, WithoutItsOwnFolderItSaysSoAndLoadsNothingFromTheCurrentOne)
{
    if (::geteuid() != 0) {
        if (pulvex::test::UnderCI())
            FAIL() << "hiding its folder from the program needs root";
        GTEST_SKIP() << "hiding its folder from the program needs root";
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    std::vector<QByteArray> envText;
    for (const QString& e : env.toStringList())
        envText.push_back(e.toLocal8Bit());
    std::vector<char*> envp;
    for (QByteArray& e : envText)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    // The program's own folder, removed once the program file is open: started through
    // the open file, its /proc/self/exe names a folder that is gone.
    QTemporaryDir gone(QFileInfo(QStringLiteral(PULVEX_APP_DIR)).path() +
                       QStringLiteral("/program-XXXXXX"));
    ASSERT_TRUE(gone.isValid());
    ASSERT_TRUE(pulvex::test::LinkOrCopy(kProgram, gone.filePath(QStringLiteral("Pulvex"))));
    const QByteArray goneDir = QFile::encodeName(gone.path());
    const QByteArray goneProgram = QFile::encodeName(gone.filePath(QStringLiteral("Pulvex")));
    char* const argv[] = {const_cast<char*>(goneProgram.constData()), nullptr};

    // Each runs in the child before it becomes the program, and ends it with 97 when
    // the setting up failed.
    const struct {
        const char* what;
        std::function<void()> setUp;
    } cases[] = {
        {"without /proc",
         [] {
             // A mount namespace of its own, where /proc is an empty tmpfs.
             if (::unshare(CLONE_NEWNS) != 0 ||
                 ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                 ::mount("tmpfs", "/proc", "tmpfs", 0, "size=16k") != 0)
                 ::_exit(97);
         }},
        {"its folder removed",
         [&] {
             const int fd = ::open(goneProgram.constData(), O_RDONLY | O_CLOEXEC);
             if (fd < 0 || ::unlink(goneProgram.constData()) != 0 ||
                 ::rmdir(goneDir.constData()) != 0)
                 ::_exit(97);
             ::fexecve(fd, argv, envp.data());
             ::_exit(97);
         }},
    };
    for (const auto& c : cases) {
        QTemporaryDir current;
        ASSERT_TRUE(current.isValid());
        ASSERT_TRUE(QFile::copy(QStringLiteral(PLANTED_DRIVER), current.filePath("qorvel_v3.so")));
        QProcess program;
        program.setProcessEnvironment(env);
        program.setWorkingDirectory(current.path());
        program.setChildProcessModifier(c.setUp);
        program.start(kProgram, {});
        ASSERT_TRUE(program.waitForStarted(60000)) << program.errorString().toStdString();
        QByteArray err;
        const QString db = current.filePath(QStringLiteral("DB"));
        const QString goneDB = gone.filePath(QStringLiteral("DB"));
        // A hang guard only: the program stops at once, waiting on its box.
        for (int i = 0; i < 1200 && !err.contains("/proc/self/exe") && !QFileInfo::exists(db) &&
                        !QFileInfo::exists(goneDB) && program.state() == QProcess::Running;
             ++i) {
            program.waitForReadyRead(50);
            err += program.readAllStandardError();
        }
        err += program.readAllStandardError();
        const bool running = program.state() == QProcess::Running;
        QFile maps(QStringLiteral("/proc/%1/maps").arg(program.processId()));
        const QByteArray mapped =
            running && maps.open(QIODevice::ReadOnly) ? maps.readAll() : QByteArray();
        program.kill();
        program.waitForFinished(60000);
        if (program.exitCode() == 97) {
            if (pulvex::test::UnderCI())
                FAIL() << c.what << ": the test could not set the program up";
            GTEST_SKIP() << c.what << ": the test could not set the program up";
        }
        // Waiting on its box, or ended as after it.
        if (!running) {
            EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << c.what << err.constData();
            EXPECT_EQ(program.exitCode(), 1) << c.what << err.constData();
        }
        EXPECT_TRUE(err.contains("The folder that holds the program file cannot be determined"))
            << c.what << ": " << err.constData();
        EXPECT_FALSE(QFileInfo::exists(db)) << c.what;
        EXPECT_FALSE(QFileInfo::exists(goneDB)) << c.what;
        EXPECT_FALSE(QFileInfo::exists(current.filePath(QStringLiteral("planted-driver-ran"))))
            << c.what;
        EXPECT_FALSE(mapped.contains("qorvel_v3.so")) << c.what << mapped.constData();
        EXPECT_FALSE(mapped.contains("pulvex_")) << c.what << ": a module was loaded";
    }
    EXPECT_FALSE(QFileInfo::exists(gone.path()));
}
