#include "sync/SeanceArchive.h"

#include "platform/core/InputDropper.h"
#include "shell/Paths.h"
#include "sync/SyncClient.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QEvent>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace pulvex {

const char* const SeanceArchivePassword = "mwrHoa71";

namespace {

QString& ProgramOverride()
{
    static QString program;
    return program;
}

[[noreturn]] void Fail(const QString& message)
{
    throw ESyncError(message);
}

struct RunResult {
    int exitCode = -1;
    QString output;
};

void WaitForProcess(QProcess& p)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) {
        p.waitForFinished(-1);
        return;
    }
    // A day's seance keeps 7-Zip busy for the best part of a minute.
    const InputDropper dropper;
    QEventLoop loop;
    QObject::connect(&p, &QProcess::finished, &loop, &QEventLoop::quit);
    if (p.state() != QProcess::NotRunning)
        loop.exec();
}

// Runs 7-Zip with the password on its standard input, which is then closed, so
// a run that asks for it again ends instead of waiting.
RunResult RunSevenZip(const QString& program, const QStringList& args, const QString& workDir,
                      bool password)
{
    QProcess p;
    p.setProgram(program);
    p.setArguments(args);
    if (!workDir.isEmpty())
        p.setWorkingDirectory(workDir);
    // File names are UTF-8 whatever the user's locale.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start();
    if (!p.waitForStarted(10000))
        Fail(QStringLiteral("Error loading library %1").arg(program));
    if (password)
        p.write(QByteArray(SeanceArchivePassword) + '\n');
    p.closeWriteChannel();
    WaitForProcess(p);
    RunResult r;
    r.output = QString::fromUtf8(p.readAll());
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return r;
}

QString ErrorLines(const QString& output)
{
    QStringList lines;
    for (const QString& line : output.split(QLatin1Char('\n'))) {
        const QString t = line.trimmed();
        if (t.contains(QLatin1String("ERROR"), Qt::CaseInsensitive)
            || t.contains(QLatin1String("Wrong password"), Qt::CaseInsensitive)
            || t.startsWith(QLatin1String("Can not open"), Qt::CaseInsensitive)
            || t.contains(QLatin1String("Unexpected end"), Qt::CaseInsensitive))
            lines << t;
    }
    lines.removeDuplicates();
    return lines.isEmpty() ? output.trimmed().section(QLatin1Char('\n'), -3) : lines.join(QLatin1Char('\n'));
}

// The program must know the 7z format and its AES coder; checked once a run.
QString CheckedProgram()
{
    const QString program = FindSevenZipProgram();
    if (program.isEmpty())
        Fail(QStringLiteral("Error loading library %1").arg(QStringLiteral("7zz")));
    static QString checked;
    if (checked == program)
        return program;
    const RunResult info = RunSevenZip(program, {QStringLiteral("i")}, QString(), false);
    bool has7z = false;
    for (const QString& line : info.output.split(QLatin1Char('\n'))) {
        const QStringList words = line.simplified().split(QLatin1Char(' '));
        if (words.size() > 2 && words.contains(QLatin1String("7z")))
            has7z = true;
    }
    if (info.exitCode != 0 || !has7z || !info.output.contains(QLatin1String("7zAES")))
        Fail(QStringLiteral("%1 is not a 7z library").arg(program));
    checked = program;
    return program;
}

bool CleanRelativeName(const QString& rel)
{
    if (rel.isEmpty() || rel.startsWith(QLatin1Char('/')))
        return false;
    for (const QString& part : rel.split(QLatin1Char('/'))) {
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return false;
    }
    return true;
}

// Makes the folders of rel under root, refusing any that is a link or not a folder.
bool MakeParents(const QString& root, const QString& rel)
{
    const QStringList parts = rel.split(QLatin1Char('/'));
    QString path = root;
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        path += QLatin1Char('/') + parts[i];
        struct stat st {};
        if (::lstat(QFile::encodeName(path).constData(), &st) == 0) {
            if (!S_ISDIR(st.st_mode))
                return false;
            continue;
        }
        if (::mkdir(QFile::encodeName(path).constData(), 0700) != 0)
            return false;
    }
    return true;
}

} // namespace

QString FindSevenZipProgram()
{
    if (!ProgramOverride().isEmpty())
        return ProgramOverride();
    for (const char* name : {"7zz", "7z", "7za"}) {
        const QString local = AppDir + QLatin1String(name);
        if (!AppDir.isEmpty() && QFileInfo(local).isExecutable() && QFileInfo(local).isFile())
            return local;
    }
    for (const char* name : {"7zz", "7z", "7za"}) {
        const QString found = QStandardPaths::findExecutable(QLatin1String(name));
        if (!found.isEmpty())
            return found;
    }
    return QString();
}

void SetSevenZipProgram(const QString& program)
{
    ProgramOverride() = program;
}

bool PackSeanceArchive(const QString& folder, const QString& archiveFile)
{
    const QString program = CheckedProgram();
    // "*" rather than "*.*": the latter leaves out names without a dot.
    const RunResult r = RunSevenZip(program,
                                    {QStringLiteral("a"), QStringLiteral("-t7z"), QStringLiteral("-p"),
                                     QStringLiteral("-m0=LZMA2"), QStringLiteral("-mx=1"),
                                     QStringLiteral("-mf=off"), QStringLiteral("-bd"), QStringLiteral("-y"),
                                     QStringLiteral("--"), QFileInfo(archiveFile).absoluteFilePath(),
                                     QStringLiteral("*")},
                                    folder, true);
    if (r.exitCode != 0)
        Fail(QStringLiteral("7-Zip could not pack \"%1\":\n%2").arg(folder, ErrorLines(r.output)));
    return true;
}

bool UnpackSeanceArchive(const QString& archiveFile, const QString& folder,
                         const QString& stagingParent, QStringList* skipped)
{
    const QString program = CheckedProgram();
    QDir().mkpath(stagingParent);
    QTemporaryDir staging(stagingParent + QStringLiteral("/unpack-XXXXXX"));
    if (!staging.isValid())
        Fail(QStringLiteral("Cannot create a staging folder in \"%1\".").arg(stagingParent));
    const RunResult r = RunSevenZip(program,
                                    {QStringLiteral("x"), QStringLiteral("-bd"), QStringLiteral("-y"),
                                     QStringLiteral("-o") + staging.path(), QStringLiteral("--"),
                                     QFileInfo(archiveFile).absoluteFilePath()},
                                    QString(), true);
    if (r.exitCode != 0)
        Fail(QStringLiteral("7-Zip could not unpack \"%1\":\n%2").arg(archiveFile, ErrorLines(r.output)));

    const QDir root(staging.path());
    QDirIterator it(staging.path(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    QStringList files;
    while (it.hasNext()) {
        const QString path = it.next();
        const QString rel = root.relativeFilePath(path);
        struct stat st {};
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode))
            continue;
        if (!S_ISREG(st.st_mode) || !CleanRelativeName(rel)) {
            if (skipped)
                *skipped << rel;
            continue;
        }
        files << rel;
    }
    for (const QString& rel : files) {
        const QString target = folder + QLatin1Char('/') + rel;
        struct stat st {};
        const bool exists = ::lstat(QFile::encodeName(target).constData(), &st) == 0;
        if ((exists && !S_ISREG(st.st_mode)) || !MakeParents(folder, rel)
            || ::rename(QFile::encodeName(root.filePath(rel)).constData(),
                        QFile::encodeName(target).constData())
                != 0) {
            if (skipped)
                *skipped << rel;
        }
    }
    return true;
}

} // namespace pulvex
