#include "sync/SeanceArchive.h"

#include "platform/core/BusyWait.h"
#include "platform/core/DataFiles.h"
#include "platform/core/SafeFormat.h"
#include "shell/InfoFile.h"
#include "shell/Paths.h"
#include "shell/lang/LangTables.h"
#include "sync/SyncClient.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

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
    int signal = 0;    // the signal that ended 7-Zip, 0 when it exited
    QByteArray output; // standard output
    QString errors;    // the error stream
};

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
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.start();
    if (!p.waitForStarted(10000))
        Fail(SafeFormat(GetLangText(QStringLiteral("sync.err.nolibrary"),
                                    QStringLiteral("Error loading library %s")),
                        program));
    if (password)
        p.write(QByteArray(SeanceArchivePassword) + '\n');
    p.closeWriteChannel();
    WaitForProcess(p);
    RunResult r;
    r.output = p.readAllStandardOutput();
    r.errors = QString::fromUtf8(p.readAllStandardError());
    // After a crash Qt's exit code is the signal that ended the process.
    const bool crashed = p.exitStatus() != QProcess::NormalExit;
    r.exitCode = crashed ? -1 : p.exitCode();
    r.signal = crashed ? std::max(p.exitCode(), 1) : 0;
    return r;
}

QStringList ReasonLines(const QString& text)
{
    QStringList lines;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const QString t = line.trimmed();
        const bool banner =
            (t.startsWith(QLatin1String("7-Zip")) && t.contains(QLatin1String("Copyright"))) ||
            t.contains(QLatin1String("locale="));
        if (!t.isEmpty() && !banner)
            lines << t;
    }
    return lines;
}

// Every line 7-Zip wrote to its error stream, its banner left out; when that
// stream is empty, the end of its output.
QString ErrorLines(const RunResult& r)
{
    QStringList lines = ReasonLines(r.errors);
    if (lines.isEmpty()) {
        lines = ReasonLines(QString::fromUtf8(r.output));
        lines = lines.mid(std::max<qsizetype>(0, lines.size() - 3));
    }
    return lines.join(QLatin1Char('\n'));
}

QString RunError(const char* key, const QString& def, const QString& file, const RunResult& r)
{
    if (r.signal != 0)
        return SafeFormat(GetLangText(QStringLiteral("sync.err.killed"),
                                      QStringLiteral("7-Zip остановлен сигналом %d, не закончив "
                                                     "работу с «%s».")),
                          r.signal, file);
    return SafeFormat(GetLangText(QLatin1String(key), def), file, r.exitCode) + QLatin1Char('\n') +
           ErrorLines(r);
}

// 7-Zip's own report of an archive that is damaged or under another password.
// Only the start of a line is read: 7-Zip puts the archive's names after " : ".
bool ReportsDamage(const RunResult& r)
{
    if (r.signal != 0 || r.exitCode != 2)
        return false;
    static const QLatin1String reports[] = {
        QLatin1String("Cannot open the file as"),
        QLatin1String("Can not open the file as"),
        QLatin1String("Is not archive"),
        QLatin1String("Unexpected end of archive"),
        QLatin1String("Headers Error"),
        QLatin1String("Data Error"),
        QLatin1String("CRC Failed"),
        QLatin1String("Wrong password"),
        QLatin1String("Unsupported Method"),
        QLatin1String("Unsupported feature"),
        QLatin1String("Unavailable data"),
        QLatin1String("Unavailable start of archive"),
        QLatin1String("Unconfirmed start of archive"),
        QLatin1String("There are data after the end of archive"),
    };
    for (const QString& raw : r.errors.split(QLatin1Char('\n'))) {
        QString line = raw.trimmed();
        for (const QLatin1String prefix :
             {QLatin1String("Open ERROR: "), QLatin1String("ERROR: ")}) {
            if (line.startsWith(prefix)) {
                line = line.mid(prefix.size());
                break;
            }
        }
        for (const QLatin1String report : reports) {
            if (line.startsWith(report))
                return true;
        }
    }
    return false;
}

// A failed run of 7-Zip over an answer. The answer is refused only when a test
// of the archive, which writes nothing, fails with 7-Zip's report of damage;
// anything else (a kill, memory, a TEMP full or out of inodes, even for a
// moment) is this computer's fault and leaves the answer for a later try.
[[noreturn]] void FailAnswerRun(const QString& program, const QString& archive,
                                const QString& archiveFile, const RunResult& failed)
{
    const QString why = RunError("sync.err.unpack",
                                 QStringLiteral("7-Zip не смог распаковать «%s» (код выхода %d):"),
                                 archiveFile, failed);
    const RunResult test = RunSevenZip(program,
                                       {QStringLiteral("t"), QStringLiteral("-bd"),
                                        QStringLiteral("-t7z"), QStringLiteral("--"), archive},
                                       QString(), true);
    if (ReportsDamage(test))
        throw EAnswerRefused(ReportsDamage(failed) ? why
                                                   : why + QLatin1Char('\n') + ErrorLines(test));
    Fail(why);
}

[[noreturn]] void FailRun(const char* key, const QString& def, const QString& file,
                          const RunResult& r)
{
    Fail(RunError(key, def, file, r));
}

// The program must know the 7z format and its AES coder; checked once a run.
QString CheckedProgram()
{
    const QString program = FindSevenZipProgram();
    if (program.isEmpty())
        Fail(SafeFormat(GetLangText(QStringLiteral("sync.err.nolibrary"),
                                    QStringLiteral("Error loading library %s")),
                        QStringLiteral("7zz")));
    static QString checked;
    if (checked == program)
        return program;
    const RunResult info = RunSevenZip(program, {QStringLiteral("i")}, QString(), false);
    bool has7z = false;
    for (const QString& line : QString::fromUtf8(info.output).split(QLatin1Char('\n'))) {
        const QStringList words = line.simplified().split(QLatin1Char(' '));
        if (words.size() > 2 && words.contains(QLatin1String("7z")))
            has7z = true;
    }
    if (info.exitCode != 0 || !has7z || !info.output.contains("7zAES"))
        Fail(SafeFormat(
            GetLangText(QStringLiteral("sync.err.not7z"), QStringLiteral("%s is not a 7z library")),
            program));
    checked = program;
    return program;
}

std::function<void()>& RenameHook()
{
    static std::function<void()> hook;
    return hook;
}

QByteArray Native(const QString& path)
{
    return QFile::encodeName(path);
}

bool LstatOf(const QString& path, struct stat& st)
{
    return ::lstat(Native(path).constData(), &st) == 0;
}

bool IsRegular(const QString& path)
{
    struct stat st {};
    return LstatOf(path, st) && S_ISREG(st.st_mode);
}

// A name as the archive holds it, judged before 7-Zip rewrites it: valid
// UTF-8, no control characters, relative, and no part that is empty, "." or
// ".." (a backslash counts as a separator, as on the peer's system).
bool SafeArchiveName(const QByteArray& raw, QString& name)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    name = utf8.decode(raw);
    if (utf8.hasError() || name.isEmpty() || name.startsWith(QLatin1Char('/')))
        return false;
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        if (u < 0x20 || (u >= 0x7f && u < 0xa0) || u == 0x2028 || u == 0x2029 || c.isNonCharacter())
            return false;
    }
    static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
    for (const QString& part : name.split(separators)) {
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return false;
    }
    return true;
}

// A name fit for a log line and a box: control characters as \xNN, bytes
// that are not UTF-8 as U+FFFD.
QString Printable(const QByteArray& raw)
{
    const QString text = QString::fromUtf8(raw);
    QString out;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 || (u >= 0x7f && u < 0xa0))
            out += QStringLiteral("\\x%1").arg(int(u), 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

struct ListedEntry {
    QByteArray path;
    qint64 size = 0;
    bool folder = false;
    bool link = false;
};

// The entries of "l -slt": blocks of "Name = Value" lines after the line of
// dashes, one block per entry. 7-Zip prints a line feed in a name as "_", so
// a block never spans more lines than it has fields.
QList<ListedEntry> ParseListing(const QByteArray& output)
{
    QList<ListedEntry> out;
    bool inEntries = false;
    std::optional<ListedEntry> cur;
    auto finish = [&] {
        if (cur)
            out << *cur;
        cur.reset();
    };
    for (const QByteArray& line : output.split('\n')) {
        if (!inEntries) {
            inEntries = line.trimmed() == "----------";
            continue;
        }
        if (line.startsWith("Path = ")) {
            finish();
            cur = ListedEntry{line.mid(7)};
        } else if (!cur) {
            continue;
        } else if (line.startsWith("Size = ")) {
            cur->size = line.mid(7).trimmed().toLongLong();
        } else if (line.startsWith("Folder = ")) {
            cur->folder = cur->folder || line.mid(9).trimmed() == "+";
        } else if (line.startsWith("Attributes = ")) {
            const QList<QByteArray> words = line.mid(13).simplified().split(' ');
            if (!words.isEmpty() && words.first().contains('D'))
                cur->folder = true;
            // The peer's file mode, e.g. "0lrwxrwxrwx" for a symbolic link.
            static const QRegularExpression linkMode(QStringLiteral("^[0-9]?l[-rwxsStT]{9}$"));
            if (words.size() > 1 && linkMode.match(QString::fromLatin1(words.last())).hasMatch())
                cur->link = true;
        } else if (line.trimmed().isEmpty()) {
            finish();
        }
    }
    finish();
    return out;
}

// Makes the folders of rel under root, refusing any that is a link or not a folder.
bool MakeParents(const QString& root, const QString& rel)
{
    const QStringList parts = rel.split(QLatin1Char('/'));
    QString path = root;
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        path += QLatin1Char('/') + parts[i];
        struct stat st {};
        if (LstatOf(path, st)) {
            if (!S_ISDIR(st.st_mode))
                return false;
            continue;
        }
        if (::mkdir(Native(path).constData(), 0700) != 0)
            return false;
    }
    return true;
}

qint64 FreeBytes(const QString& path)
{
    struct statvfs vfs {};
    if (::statvfs(Native(path).constData(), &vfs) != 0)
        return -1;
    return qint64(vfs.f_bavail) * qint64(vfs.f_frsize);
}

// A record file: every line that is not empty is a Name=Value pair.
bool IsRecordText(const QByteArray& bytes)
{
    for (const QString& line : DecodeInfoFile(bytes)) {
        if (!line.isEmpty() && line.indexOf(QLatin1Char('=')) <= 0)
            return false;
    }
    return true;
}

// The journal of a swap: the seance folder, then one line per file, "R"
// (replaced: the old file is kept aside in old/), "N" (new), "D" (taken away
// into old/) or "F" (a folder made for new files). While it exists, the swap
// can be undone.
enum class SwapOp : char { Replace = 'R', New = 'N', Drop = 'D', Folder = 'F' };
struct SwapStep {
    SwapOp op;
    QString rel;
};
const QLatin1String JournalName("journal");

QByteArray JournalText(const QString& folder, const QList<SwapStep>& steps)
{
    QByteArray text = "T " + folder.toUtf8().toPercentEncoding() + '\n';
    for (const SwapStep& s : steps)
        text += char(s.op) + QByteArray(" ") + s.rel.toUtf8().toPercentEncoding() + '\n';
    return text;
}

bool ParseJournal(const QByteArray& text, QString& folder, QList<SwapStep>& steps)
{
    for (const QByteArray& line : text.split('\n')) {
        if (line.size() < 3 || line[1] != ' ')
            continue;
        const QString value = QString::fromUtf8(QByteArray::fromPercentEncoding(line.mid(2)));
        const char op = line[0];
        QString checked;
        if (op == 'T')
            folder = value;
        else if ((op == 'R' || op == 'N' || op == 'D' || op == 'F') &&
                 SafeArchiveName(value.toUtf8(), checked))
            steps << SwapStep{SwapOp(op), value};
    }
    return !folder.isEmpty();
}

// Puts every old file back and takes every moved-in new file away. True when
// the seance folder is as it was.
bool RollBack(const QString& staging, const QString& folder, const QList<SwapStep>& steps)
{
    bool ok = true;
    for (qsizetype i = steps.size() - 1; i >= 0; --i) {
        const SwapStep& s = steps[i];
        const QString target = folder + QLatin1Char('/') + s.rel;
        const QString old = staging + QStringLiteral("/old/") + s.rel;
        const QString fresh = staging + QStringLiteral("/new/") + s.rel;
        if (s.op == SwapOp::Folder) {
            // Only when empty: a folder of the seance is never taken away.
            ::rmdir(Native(target).constData());
        } else if (s.op == SwapOp::New) {
            if (!IsRegular(fresh) && IsRegular(target) && ::unlink(Native(target).constData()) != 0)
                ok = false;
        } else if (IsRegular(old)) {
            if (::rename(Native(old).constData(), Native(target).constData()) != 0)
                ok = false;
        }
    }
    return ok;
}

[[noreturn]] void FailTooLarge(const QString& name, qint64 size)
{
    throw EAnswerRefused(SafeFormat(
        GetLangText(QStringLiteral("sync.err.toolarge"),
                    QStringLiteral("Ответ не принят: файл «%s» размером %s байт больше допустимых "
                                   "для такого файла %s байт. Обследование не изменено.")),
        name, QString::number(size), QString::number(ReceivedFileLimit(name))));
}

[[noreturn]] void FailStaging(const QString& where, const QString& why)
{
    Fail(SafeFormat(GetLangText(QStringLiteral("sync.err.staging"),
                                QStringLiteral("Не удалось подготовить временную папку «%s»: %s")),
                    where, why));
}

void Rename(const QString& from, const QString& to)
{
    if (RenameHook())
        RenameHook()();
    if (::rename(Native(from).constData(), Native(to).constData()) != 0)
        throw ESyncError(
            SafeFormat(GetLangText(QStringLiteral("sync.err.swap"),
                                   QStringLiteral("Не удалось поставить на место файл «%s»: %s.")),
                       to, QString::fromLocal8Bit(std::strerror(errno))));
}

QString StuckText(const QString& folder, const QString& staging)
{
    return SafeFormat(
        GetLangText(QStringLiteral("sync.err.stuck"),
                    QStringLiteral("Прежние файлы обследования «%s» не удалось вернуть на место: "
                                   "они сохранены в «%s». Обмен остановлен, пока их не удастся "
                                   "вернуть; каждый обмен пробует это снова.")),
        folder, staging);
}

bool IsNotesName(const QString& rel)
{
    return rel.endsWith(QLatin1String(".rvf"), Qt::CaseInsensitive);
}

// Times past a week are not a recording the results view can show.
constexpr double kMaxSignalSeconds = 7 * 24 * 3600.0;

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

QString KeptNotesName(const QString& relativeName, const QDateTime& when)
{
    const qsizetype dot = relativeName.lastIndexOf(QLatin1Char('.'));
    const qsizetype slash = relativeName.lastIndexOf(QLatin1Char('/'));
    const bool hasExt = dot > slash + 1;
    return (hasExt ? relativeName.left(dot) : relativeName) + QStringLiteral(".before-answer-") +
           when.toString(QStringLiteral("yyyyMMdd-HHmmss")) +
           (hasExt ? relativeName.mid(dot) : QString());
}

QString JudgeSignalFile(const QString& path, QString* failure)
{
    const auto unread = [&](const QFile& f) {
        if (failure)
            *failure = SafeFormat(GetLangText(QStringLiteral("files.read"),
                                              QStringLiteral("Cannot read file \"%s\"")),
                                  path) +
                       QStringLiteral(": ") + f.errorString();
        return QString();
    };
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return unread(f);
    // The header's first line names the kind; a reader takes the records after its 00 byte.
    const QByteArray head = f.read(65536);
    if (f.error() != QFileDevice::NoError)
        return unread(f);
    const qsizetype zero = head.indexOf('\0');
    if (!head.startsWith("ECG DATA FILE") || zero < 0)
        return GetLangText(QStringLiteral("sync.bfd.header"),
                           QStringLiteral("его заголовок не цел"));
    const qint64 start = zero + 1;
    if ((f.size() - start) % 8 != 0)
        return GetLangText(QStringLiteral("sync.bfd.cut"),
                           QStringLiteral("его последняя запись обрезана"));
    if (!f.seek(start))
        return unread(f);
    qint64 index = 0;
    for (;;) {
        const QByteArray piece = f.read(8 << 16);
        if (piece.isEmpty())
            break;
        for (qsizetype at = 0; at + 8 <= piece.size(); at += 8, ++index) {
            float time;
            std::memcpy(&time, piece.constData() + at, sizeof time);
            if (!(std::fabs(double(time)) <= kMaxSignalSeconds)) // NaN too
                return SafeFormat(GetLangText(QStringLiteral("sync.bfd.time"),
                                              QStringLiteral("время его записи %s невозможно")),
                                  QString::number(index + 1));
        }
    }
    if (f.error() != QFileDevice::NoError)
        return unread(f);
    return QString();
}

bool PackSeanceArchive(const QString& folder, const QString& archiveFile)
{
    const QString program = CheckedProgram();
    // "*" rather than "*.*": the latter leaves out names without a dot.
    const RunResult r = RunSevenZip(
        program,
        {QStringLiteral("a"), QStringLiteral("-t7z"), QStringLiteral("-p"),
         QStringLiteral("-m0=LZMA2"), QStringLiteral("-mx=1"), QStringLiteral("-mf=off"),
         QStringLiteral("-bd"), QStringLiteral("-y"), QStringLiteral("--"),
         QFileInfo(archiveFile).absoluteFilePath(), QStringLiteral("*")},
        folder, true);
    if (r.exitCode != 0)
        FailRun("sync.err.pack", QStringLiteral("7-Zip не смог упаковать «%s» (код выхода %d):"),
                folder, r);
    return true;
}

qint64 ReceivedFileLimit(const QString& relativeName)
{
    const QString name = relativeName.section(QLatin1Char('/'), -1);
    if (name.compare(QLatin1String("Info.txt"), Qt::CaseInsensitive) == 0)
        return qint64(4) << 20;
    if (name.endsWith(QLatin1String(".bfd"), Qt::CaseInsensitive)) {
        // A day at the highest rate any writer uses (the ECG text converter's
        // 2000 Hz), 8 bytes a record, and the header.
        return qint64(24) * 3600 * 2000 * 8 + 65536;
    }
    if (name.endsWith(QLatin1String("badrr.dat"), Qt::CaseInsensitive))
        return qint64(16) << 20; // a day's beats, one number a line
    return qint64(256) << 20;    // conclusions and the doctor's own files
}

bool UnpackSeanceArchive(const QString& archiveFile, const QString& folder,
                         const QString& stagingParent, TUnpackReport* report,
                         const StagedAnswerCheck& check)
{
    const QString program = CheckedProgram();
    const QString archive = QFileInfo(archiveFile).absoluteFilePath();
    TUnpackReport unasked;
    TUnpackReport& done = report ? *report : unasked;
    auto skip = [&](const QString& name) { done.Skipped << name; };

    // The names as the archive holds them: 7-Zip would quietly rewrite "../"
    // and a leading "/" on extraction. Answers are 7z archives: another format
    // would show its links otherwise, or not at all.
    const RunResult listing = RunSevenZip(program,
                                          {QStringLiteral("l"), QStringLiteral("-slt"),
                                           QStringLiteral("-t7z"), QStringLiteral("--"), archive},
                                          QString(), true);
    if (listing.exitCode != 0)
        FailAnswerRun(program, archive, archiveFile, listing);
    QStringList taken;
    QSet<QString> takenSet;
    qint64 declared = 0;
    const QList<ListedEntry> listed = ParseListing(listing.output);
    // Nothing under a link lands: it would make a real folder where the link was.
    QStringList links;
    for (const ListedEntry& e : listed) {
        QString name;
        if (e.link && SafeArchiveName(e.path, name))
            links << name + QLatin1Char('/');
    }
    const auto underLink = [&links](const QString& name) {
        return std::any_of(links.cbegin(), links.cend(),
                           [&name](const QString& link) { return name.startsWith(link); });
    };
    for (const ListedEntry& e : listed) {
        QString name;
        if (e.link || !SafeArchiveName(e.path, name) || underLink(name)) {
            skip(Printable(e.path));
            continue;
        }
        if (e.folder)
            continue;
        if (e.size < 0 || e.size > ReceivedFileLimit(name))
            FailTooLarge(name, e.size);
        if (!takenSet.contains(name)) {
            takenSet.insert(name);
            taken << name;
            declared += e.size;
        }
    }

    QDir().mkpath(stagingParent);
    // Every file costs at least a block; a record rewritten in staging costs its
    // size twice, and the journal a little.
    qint64 records = 0;
    struct stat own {};
    if (LstatOf(folder + QStringLiteral("/Info.txt"), own) && S_ISREG(own.st_mode))
        records += own.st_size;
    for (const ListedEntry& e : listed) {
        // Records are rewritten in staging, replaced notes are copied there.
        if (e.path == "Info.txt" || (IsNotesName(QString::fromUtf8(e.path)) &&
                                     takenSet.contains(QString::fromUtf8(e.path))))
            records += e.size;
    }
    const qint64 needed = declared + qint64(taken.size() + 4) * 4096 + 2 * records + 65536;
    const qint64 room = FreeBytes(stagingParent);
    if (room >= 0 && needed > room)
        Fail(SafeFormat(
            GetLangText(QStringLiteral("sync.err.noroom"),
                        QStringLiteral("Для распаковки ответа нужно %s КБ, а в «%s» свободно "
                                       "%s КБ. Обследование не изменено.")),
            QString::number((needed + 1023) / 1024), stagingParent, QString::number(room / 1024)));

    QTemporaryDir staging(stagingParent + QStringLiteral("/unpack-XXXXXX"));
    if (!staging.isValid())
        FailStaging(stagingParent, staging.errorString());
    const QString fresh = staging.path() + QStringLiteral("/new");
    const QString old = staging.path() + QStringLiteral("/old");
    QDir().mkpath(fresh);
    QDir().mkpath(old);
    if (!taken.isEmpty()) {
        const QString list = staging.filePath(QStringLiteral("names"));
        QString error;
        if (!WriteWholeFile(list, taken.join(QLatin1Char('\n')).toUtf8() + '\n', &error))
            FailStaging(staging.path(), error);
        // Only the names judged above, matched literally and at their own level.
        const RunResult r =
            RunSevenZip(program,
                        {QStringLiteral("x"), QStringLiteral("-bd"), QStringLiteral("-y"),
                         QStringLiteral("-o") + fresh, QStringLiteral("-t7z"),
                         QStringLiteral("-spd"), QStringLiteral("-r-"), QStringLiteral("-scsUTF-8"),
                         QStringLiteral("-i@") + list, QStringLiteral("--"), archive},
                        QString(), true);
        if (r.exitCode != 0)
            FailAnswerRun(program, archive, archiveFile, r);
    }

    // What landed: regular files under the judged names, nothing else.
    QStringList files;
    QDirIterator it(fresh, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    const QDir root(fresh);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString rel = root.relativeFilePath(path);
        struct stat st {};
        if (!LstatOf(path, st) || S_ISDIR(st.st_mode))
            continue;
        if (!S_ISREG(st.st_mode) || !takenSet.contains(rel)) {
            skip(Printable(rel.toUtf8()));
            continue;
        }
        if (st.st_size > ReceivedFileLimit(rel))
            FailTooLarge(rel, st.st_size);
        ::chmod(Native(path).constData(), 0600);
        files << rel;
    }
    const QSet<QString> landed(files.cbegin(), files.cend());
    for (const QString& name : taken) {
        if (!landed.contains(name))
            skip(name);
    }
    if (files.isEmpty())
        throw EAnswerRefused(
            GetLangText(QStringLiteral("sync.err.empty"),
                        QStringLiteral("Ответ не принят: в нём нет ни одного файла, который можно "
                                       "взять. Обследование не изменено.")));
    for (const QString& rel : files) {
        const QString name = rel.section(QLatin1Char('/'), -1);
        if (name.endsWith(QLatin1String(".bfd"), Qt::CaseInsensitive)) {
            QString failure;
            const QString why = JudgeSignalFile(root.filePath(rel), &failure);
            if (!failure.isEmpty())
                Fail(failure); // this computer's: no verdict on the answer
            if (!why.isEmpty())
                throw EAnswerRefused(SafeFormat(
                    GetLangText(QStringLiteral("sync.err.badsignal"),
                                QStringLiteral("Ответ не принят: его файл сигнала «%s» повреждён "
                                               "(%s). Обследование не изменено.")),
                    rel, why));
            continue;
        }
        if (name.compare(QLatin1String("Info.txt"), Qt::CaseInsensitive) != 0)
            continue;
        QByteArray bytes;
        if (!ReadRegularFile(root.filePath(rel), bytes) || !IsRecordText(bytes))
            throw EAnswerRefused(SafeFormat(
                GetLangText(QStringLiteral("sync.err.badrecord"),
                            QStringLiteral("Ответ не принят: его файл записи «%s» повреждён. "
                                           "Обследование не изменено.")),
                rel));
    }
    // What the answer itself brings, before the check adds the stamped record.
    const QSet<QString> brought(files.cbegin(), files.cend());
    if (check)
        check(fresh, files);

    // Notes the practitioner typed are kept beside the answer's, moved in with it.
    const QDateTime now = QDateTime::currentDateTime();
    for (const QString& rel : QStringList(files)) {
        const QString target = folder + QLatin1Char('/') + rel;
        if (!IsNotesName(rel) || !IsRegular(target))
            continue;
        QByteArray mine, theirs;
        QString error;
        if (!ReadRegularFile(target, mine, &error))
            Fail(error); // names the seance's own file
        if (!ReadRegularFile(root.filePath(rel), theirs, &error))
            FailStaging(staging.path(), error);
        if (mine == theirs)
            continue;
        QString kept = KeptNotesName(rel, now);
        for (int n = 2; files.contains(kept) || QFileInfo::exists(folder + QLatin1Char('/') + kept);
             ++n)
            kept = KeptNotesName(rel, now).replace(QStringLiteral(".before-answer-"),
                                                   QStringLiteral(".before-answer-%1-").arg(n));
        if (!WriteWholeFile(root.filePath(kept), mine, &error))
            FailStaging(staging.path(), error);
        files << kept;
        done.KeptNotes << qMakePair(rel, kept);
    }

    // The plan, made before anything moves.
    QList<SwapStep> steps;
    static const QRegularExpression rrFile(QStringLiteral("^([2-6]_)?RR\\.bfd$"));
    QStringList made;
    for (const QString& rel : files) {
        const QString target = folder + QLatin1Char('/') + rel;
        struct stat st {};
        const bool exists = LstatOf(target, st);
        // Its folders: missing ones are made in the swap, a link or a file in their place refuses
        // it.
        QStringList missing;
        bool blocked = exists && !S_ISREG(st.st_mode);
        const QStringList parts = rel.split(QLatin1Char('/'));
        for (qsizetype i = 1; i < parts.size() && !blocked; ++i) {
            const QString dir = parts.mid(0, i).join(QLatin1Char('/'));
            struct stat ds {};
            if (made.contains(dir) || missing.contains(dir))
                continue;
            if (!LstatOf(folder + QLatin1Char('/') + dir, ds))
                missing << dir;
            else if (!S_ISDIR(ds.st_mode))
                blocked = true;
        }
        if (blocked) {
            done.Blocked << rel;
            continue;
        }
        for (const QString& dir : missing)
            steps << SwapStep{SwapOp::Folder, dir};
        made << missing;
        steps << SwapStep{exists ? SwapOp::Replace : SwapOp::New, rel};
        // The exclusions count beats by position: they go with the beats they belong to.
        const QString name = rel.section(QLatin1Char('/'), -1);
        if (rrFile.match(name).hasMatch()) {
            const QString pair = rel.chopped(6) + QStringLiteral("badrr.dat");
            if (!landed.contains(pair) && IsRegular(folder + QLatin1Char('/') + pair))
                steps << SwapStep{SwapOp::Drop, pair};
        }
    }
    // An answer none of whose own files can land is not taken: a stamp alone
    // would confirm it as taken.
    if (std::none_of(steps.cbegin(), steps.cend(), [&brought](const SwapStep& s) {
            return (s.op == SwapOp::New || s.op == SwapOp::Replace) && brought.contains(s.rel);
        }))
        throw EAnswerRefused(SafeFormat(
            GetLangText(QStringLiteral("sync.err.nowhere"),
                        QStringLiteral("Ответ не принят: ни один его файл не может лечь в "
                                       "обследование, на их месте или на месте их папок лежит "
                                       "другое: %s. Обследование не изменено.")),
            done.Blocked.join(QStringLiteral(", "))));

    const QString journal = staging.filePath(JournalName);
    QString error;
    if (!WriteWholeFile(journal, JournalText(folder, steps), &error))
        FailStaging(staging.path(), error);
    try {
        for (const SwapStep& s : steps) {
            const QString target = folder + QLatin1Char('/') + s.rel;
            if (s.op == SwapOp::Folder) {
                if (::mkdir(Native(target).constData(), 0700) != 0)
                    FailStaging(target, QString::fromLocal8Bit(std::strerror(errno)));
                continue;
            }
            if (s.op != SwapOp::New) {
                if (!MakeParents(old, s.rel))
                    FailStaging(old, s.rel);
                Rename(target, old + QLatin1Char('/') + s.rel);
            }
            if (s.op != SwapOp::Drop)
                Rename(fresh + QLatin1Char('/') + s.rel, target);
        }
        if (RenameHook())
            RenameHook()();
    } catch (const std::exception& e) {
        const QString why = QString::fromUtf8(e.what());
        // Left with its journal for the next start when the old files cannot all go back.
        if (!RollBack(staging.path(), folder, steps)) {
            staging.setAutoRemove(false);
            Fail(why + QLatin1Char('\n') + StuckText(folder, staging.path()));
        }
        Fail(why + QLatin1Char('\n') +
             GetLangText(QStringLiteral("sync.err.unchanged"),
                         QStringLiteral("Обследование осталось прежним.")));
    }
    // Every new file is in place: the old ones may go.
    ::unlink(Native(journal).constData());
    for (const SwapStep& s : steps) {
        if (s.op == SwapOp::Replace)
            done.Replaced << s.rel;
        else if (s.op == SwapOp::Drop)
            done.Removed << s.rel;
    }
    return true;
}

QStringList RecoverSeanceUnpacks(const QString& stagingParent, QStringList* dropped)
{
    QStringList stuck;
    const QDir parent(stagingParent);
    for (const QString& name : parent.entryList({QStringLiteral("unpack-*")},
                                                QDir::Dirs | QDir::Hidden | QDir::NoSymLinks)) {
        const QString staging = parent.filePath(name);
        QByteArray text;
        QString folder;
        QList<SwapStep> steps;
        if (!ReadRegularFile(staging + QLatin1Char('/') + JournalName, text) ||
            !ParseJournal(text, folder, steps)) {
            QDir(staging).removeRecursively();
            continue;
        }
        // A seance folder that is gone (the seance deleted, its participant
        // renamed) can never take its files back: the journal is dropped, and
        // the old files, if any, are kept where the log says.
        struct stat st {};
        const bool gone =
            !LstatOf(folder, st) ? errno == ENOENT || errno == ENOTDIR : !S_ISDIR(st.st_mode);
        if (gone && dropped) {
            const QString old = staging + QStringLiteral("/old");
            QDirIterator kept(old, QDir::Files | QDir::Hidden | QDir::System,
                              QDirIterator::Subdirectories);
            const QString keep = parent.filePath(QStringLiteral("kept-") + name);
            if (kept.hasNext() &&
                ::rename(Native(staging).constData(), Native(keep).constData()) == 0) {
                ::unlink(Native(keep + QLatin1Char('/') + JournalName).constData());
                QDir(keep + QStringLiteral("/new")).removeRecursively();
                *dropped << SafeFormat(
                    GetLangText(QStringLiteral("sync.log.gonekept"),
                                QStringLiteral("Прерванную распаковку ответа в «%s» отменить "
                                               "нельзя: этой папки обследования больше нет. "
                                               "Прежние файлы обследования сохранены в «%s».")),
                    folder, keep + QStringLiteral("/old"));
                continue;
            }
            if (!kept.hasNext()) {
                QDir(staging).removeRecursively();
                *dropped << SafeFormat(
                    GetLangText(QStringLiteral("sync.log.gone"),
                                QStringLiteral("Прерванная распаковка ответа в «%s» забыта: этой "
                                               "папки обследования больше нет.")),
                    folder);
                continue;
            }
        }
        if (!RollBack(staging, folder, steps)) {
            // The old files stay where they are kept until a later start.
            stuck << StuckText(folder, staging);
            continue;
        }
        QDir(staging).removeRecursively();
    }
    return stuck;
}

void SetUnpackRenameHook(std::function<void()> hook)
{
    RenameHook() = std::move(hook);
}

} // namespace pulvex
