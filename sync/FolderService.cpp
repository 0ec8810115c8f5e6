#include "sync/FolderService.h"

#include "platform/core/DataFiles.h"
#include "platform/core/RtlText.h"
#include "platform/core/SafeFormat.h"
#include "shell/Paths.h"
#include "shell/lang/LangTables.h"
#include "sync/SyncRoutines.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pulvex {

namespace {

[[noreturn]] void Fail(const QString& message)
{
    throw ESyncError(message);
}

SyncLogFn& ForeignLog()
{
    static SyncLogFn log;
    return log;
}

// Something of the folder the user should hear of, in the folder's log.
void FolderNote(const QString& line)
{
    if (ForeignLog())
        ForeignLog()(QStringLiteral("\t") + line);
}

QString SystemReason(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

// Files of the folder are written whole and never through a link a peer planted.
void WriteWhole(const QString& path, const QByteArray& bytes)
{
    QString error;
    if (!WriteWholeFile(path, bytes, &error))
        Fail(error);
}

enum class EntryKind { Missing, Regular, Foreign };

// Only regular files count; a link, a FIFO or anything else a peer put there is
// a foreign file, named in the log and otherwise left alone.
EntryKind KindOf(const QString& path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return errno == ENOENT || errno == ENOTDIR ? EntryKind::Missing : EntryKind::Foreign;
    if (!S_ISREG(st.st_mode)) {
        FolderNote(GetLangText(QStringLiteral("sync.log.foreign"),
                               QStringLiteral("Чужой файл в папке обмена пропущен:")) +
                   QStringLiteral(" ") + path);
        return EntryKind::Foreign;
    }
    return EntryKind::Regular;
}

bool IsRegularEntry(const QString& path)
{
    return KindOf(path) == EntryKind::Regular;
}

QString Stamp()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"));
}

// Name=Value lines, UTF-8; the values are e-mail addresses and stamps.
QByteArray InfoText(const QList<QPair<QString, QString>>& values)
{
    QString text;
    for (const auto& [name, value] : values) {
        QString v = value;
        v.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
        text += name + QLatin1Char('=') + v + QLatin1Char('\n');
    }
    return text.toUtf8();
}

QString InfoValue(const QString& path, const QString& name)
{
    QByteArray bytes;
    QString error;
    if (KindOf(path) != EntryKind::Regular)
        return QString();
    if (!ReadSettingsFile(path, bytes, &error)) {
        FolderNote(error);
        return QString();
    }
    const QStringList lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq > 0 && line.left(eq) == name)
            return line.mid(eq + 1).trimmed();
    }
    return QString();
}

bool SameAddress(const QString& a, const QString& b)
{
    return Trim(a).compare(Trim(b), Qt::CaseInsensitive) == 0;
}

} // namespace

void SetExchangeFolderLog(SyncLogFn log)
{
    ForeignLog() = std::move(log);
}

ExchangeFolderLogScope::ExchangeFolderLogScope(SyncLogFn log)
{
    SetExchangeFolderLog([this, log = std::move(log)](const QString& line) {
        if (!Seen.contains(line)) {
            Seen.insert(line);
            log(line);
        }
    });
}

ExchangeFolderLogScope::~ExchangeFolderLogScope()
{
    SetExchangeFolderLog({});
}

bool IsRemoteArchiveName(const QString& name)
{
    return (name.endsWith(QLatin1String(".1")) || name.endsWith(QLatin1String(".2"))) &&
           IsSeanceGUID(name.left(name.size() - 2));
}

TFolderService::TFolderService(QString folder) : FFolder(std::move(folder))
{
    if (!FFolder.endsWith(QLatin1Char('/')))
        FFolder += QLatin1Char('/');
}

QString TFolderService::Path(const QString& name) const
{
    return FFolder + name;
}

QString TFolderService::PartialPath(const QString& name) const
{
    return FFolder + QLatin1Char('.') + name + QStringLiteral(".partial");
}

void TFolderService::SendFileChunk(const QString& name, const QByteArray& data, qint64 offset)
{
    if (!IsRemoteArchiveName(name))
        Fail(SafeFormat(GetLangText(QStringLiteral("sync.svc.badname"),
                                    QStringLiteral("The service refuses the file name \"%s\".")),
                        name));
    if (offset < 0)
        Fail(SafeFormat(
            GetLangText(QStringLiteral("sync.svc.offset"), QStringLiteral("Invalid offset %s.")),
            QString::number(offset)));
    // Chunks gather under a hidden name; the file appears whole when it is registered.
    const QString partial = PartialPath(name);
    QString error;
    const int fd = OpenFileForWriting(partial, &error);
    if (fd < 0)
        Fail(error);
    int err = 0;
    if (offset == 0 && ::ftruncate(fd, 0) != 0)
        err = errno;
    // A short write says nothing of why: the next one tells the system's reason.
    for (qint64 done = 0; err == 0 && done < data.size();) {
        const ssize_t n =
            ::pwrite(fd, data.constData() + done, size_t(data.size() - done), offset + done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            err = errno;
        else if (n == 0)
            err = ENOSPC;
        else
            done += n;
    }
    if (::close(fd) != 0 && err == 0)
        err = errno;
    if (err != 0) {
        // A half-sent file is of no use to anyone: the next send starts anew.
        ::unlink(QFile::encodeName(partial).constData());
        Fail(SafeFormat(GetLangText(QStringLiteral("files.write"),
                                    QStringLiteral("Cannot write file \"%s\"")),
                        partial) +
             QStringLiteral(": ") + SystemReason(err));
    }
}

std::optional<QByteArray> TFolderService::ReceiveFileChunk(const QString& name, qint64 offset,
                                                           qint32 count)
{
    if (!IsRemoteArchiveName(name))
        Fail(SafeFormat(GetLangText(QStringLiteral("sync.svc.badname"),
                                    QStringLiteral("The service refuses the file name \"%s\".")),
                        name));
    // Never waits on a FIFO and never reads through a link.
    const QString path = Path(name);
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (fd >= 0)
            ::close(fd);
        Fail(SafeFormat(GetLangText(QStringLiteral("sync.svc.nofile"),
                                    QStringLiteral("The service has no file \"%s\".")),
                        name));
    }
    QByteArray data;
    if (offset >= 0 && count > 0) {
        data.resize(count);
        const ssize_t got = ::pread(fd, data.data(), size_t(count), offset);
        data.resize(got > 0 ? got : 0);
    }
    ::close(fd);
    return data;
}

QList<QString> TFolderService::WaitingAnswers(const QString& doctor, const QString& patient) const
{
    QList<QString> out;
    const QStringList answers =
        QDir(FFolder).entryList({QStringLiteral("S*.2")}, QDir::Files | QDir::System, QDir::Name);
    for (const QString& file : answers) {
        // Only a confirmation, a regular file, ends the wait: a foreign entry in
        // its place is named and counts for nothing, as everywhere in the folder.
        if (!IsRemoteArchiveName(file) || !IsRegularEntry(Path(file)) ||
            KindOf(Path(file + QStringLiteral(".status"))) == EntryKind::Regular)
            continue;
        const QString info = Path(file + QStringLiteral(".info"));
        if (SameAddress(InfoValue(info, QStringLiteral("Patient")), patient) &&
            SameAddress(InfoValue(info, QStringLiteral("Doctor")), doctor))
            out << file.left(file.size() - 2);
    }
    return out;
}

void TFolderService::CallOperation(const QString& operation, const QString& arg1,
                                   const QString& arg2, const QString& arg3, const QString& arg4,
                                   qint32, qint32, bool& success, QString& result)
{
    success = false;
    result.clear();
    if (operation == QLatin1String("PatGetRecCnt")) {
        success = true;
        result = QString::number(WaitingAnswers(arg1, arg2).size());
    } else if (operation == QLatin1String("PatGetSes")) {
        const QList<QString> waiting = WaitingAnswers(arg1, arg2);
        if (waiting.isEmpty()) {
            result = GetLangText(QStringLiteral("sync.svc.nowaiting"),
                                 QStringLiteral("No answer is waiting."));
        } else {
            success = true;
            result = waiting.first();
        }
    } else if (operation == QLatin1String("PatUpdateSeanceStatus")) {
        const QString guid = arg3;
        if (!IsSeanceGUID(guid) || !IsRegularEntry(Path(guid + QStringLiteral(".2")))) {
            result = SafeFormat(GetLangText(QStringLiteral("sync.svc.noanswer"),
                                            QStringLiteral("No answer for %s.")),
                                guid);
            return;
        }
        // Arg4: the status, then after a line break its reason, if any.
        const QString status = arg4.section(QLatin1Char('\n'), 0, 0).trimmed();
        const QString reason = arg4.section(QLatin1Char('\n'), 1).trimmed();
        QList<QPair<QString, QString>> values = {
            {QStringLiteral("Status"), status.isEmpty() ? QStringLiteral("taken") : status}};
        if (!reason.isEmpty())
            values.append({QStringLiteral("Reason"), reason});
        values.append({{QStringLiteral("Patient"), arg2}, {QStringLiteral("Time"), Stamp()}});
        // A foreign entry where the confirmation goes is taken away first (a
        // folder only when empty); the rename would not replace a folder.
        const QString statusPath = Path(guid + QStringLiteral(".2.status"));
        struct stat st {};
        const QByteArray native = QFile::encodeName(statusPath);
        if (::lstat(native.constData(), &st) == 0 && !S_ISREG(st.st_mode) &&
            (S_ISDIR(st.st_mode) ? ::rmdir(native.constData()) : ::unlink(native.constData())) != 0)
            Fail(SafeFormat(GetLangText(QStringLiteral("files.write"),
                                        QStringLiteral("Cannot write file \"%s\"")),
                            statusPath) +
                 QStringLiteral(": ") + SystemReason(errno));
        WriteWhole(statusPath, InfoText(values));
        success = true;
    } else if (operation == QLatin1String("PatUpload")) {
        const QString guid = arg1;
        const QString name = guid + QStringLiteral(".1");
        if (!IsSeanceGUID(guid) || !IsRegularEntry(PartialPath(name))) {
            result = SafeFormat(GetLangText(QStringLiteral("sync.svc.noupload"),
                                            QStringLiteral("Nothing was uploaded for %s.")),
                                guid);
            return;
        }
        const QByteArray partial = QFile::encodeName(PartialPath(name));
        const auto failRegister = [&](const QString& why) {
            ::unlink(partial.constData());
            Fail(SafeFormat(GetLangText(QStringLiteral("sync.svc.register"),
                                        QStringLiteral("Cannot register \"%s\".")),
                            name) +
                 QLatin1Char(' ') + why);
        };
        // The chunks reach the disk before the file is shown whole.
        const int fd = ::open(partial.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        const bool synced = fd >= 0 && ::fsync(fd) == 0;
        const int err = errno;
        if (fd >= 0)
            ::close(fd);
        if (!synced)
            failRegister(SystemReason(err));
        QString error;
        if (!WriteWholeFile(Path(name + QStringLiteral(".info")),
                            InfoText({{QStringLiteral("Patient"), Trim(arg2)},
                                      {QStringLiteral("Doctor"), Trim(arg3)},
                                      {QStringLiteral("Sent"), Stamp()}}),
                            &error))
            failRegister(error);
        // rename() replaces whatever entry holds the name, a link included, never its target.
        if (::rename(partial.constData(), QFile::encodeName(Path(name)).constData()) != 0)
            failRegister(SystemReason(errno));
        success = true;
        result = GetLangText(QStringLiteral("sync.log.registered"),
                             QStringLiteral("Зарегистрировано:")) +
                 QStringLiteral(" ") + guid;
    } else {
        Fail(SafeFormat(GetLangText(QStringLiteral("sync.svc.operation"),
                                    QStringLiteral("Unknown operation \"%s\".")),
                        operation));
    }
}

QList<TFolderService::Entry> TFolderService::List() const
{
    QList<Entry> out;
    const QStringList sent =
        QDir(FFolder).entryList({QStringLiteral("S*.1")}, QDir::Files | QDir::System, QDir::Name);
    for (const QString& file : sent) {
        if (!IsRemoteArchiveName(file) || !IsRegularEntry(Path(file)))
            continue;
        Entry e;
        e.GUID = file.left(file.size() - 2);
        const QString info = Path(file + QStringLiteral(".info"));
        e.Patient = InfoValue(info, QStringLiteral("Patient"));
        e.Doctor = InfoValue(info, QStringLiteral("Doctor"));
        e.Sent = InfoValue(info, QStringLiteral("Sent"));
        e.Answered = IsRegularEntry(Path(e.GUID + QStringLiteral(".2")));
        e.Status = InfoValue(Path(e.GUID + QStringLiteral(".2.status")), QStringLiteral("Status"));
        e.Reason = InfoValue(Path(e.GUID + QStringLiteral(".2.status")), QStringLiteral("Reason"));
        out << e;
    }
    return out;
}

void TFolderService::Answer(const QString& guid, const QString& archiveFile)
{
    if (!IsSeanceGUID(guid))
        Fail(QStringLiteral("\"%1\" is not a seance identifier.").arg(guid));
    const QString sentInfo = Path(guid + QStringLiteral(".1.info"));
    if (!IsRegularEntry(sentInfo))
        Fail(QStringLiteral("No seance %1 was sent.").arg(guid));
    const QString target = Path(guid + QStringLiteral(".2"));
    const QString status = target + QStringLiteral(".status");
    // An answer the participant has taken or refused may be followed by a
    // corrected one; one still waiting may be on its way.
    const EntryKind answered = KindOf(target);
    if (answered == EntryKind::Foreign ||
        (answered == EntryKind::Regular && KindOf(status) != EntryKind::Regular))
        Fail(QStringLiteral("Seance %1 is answered already and the answer is not taken yet.")
                 .arg(guid));
    QByteArray archive;
    QString error;
    if (!ReadRegularFile(archiveFile, archive, &error))
        Fail(error);
    // The info file goes first: an answer is only counted once both are there.
    WriteWhole(
        target + QStringLiteral(".info"),
        InfoText({{QStringLiteral("Patient"), InfoValue(sentInfo, QStringLiteral("Patient"))},
                  {QStringLiteral("Doctor"), InfoValue(sentInfo, QStringLiteral("Doctor"))},
                  {QStringLiteral("Answered"), Stamp()}}));
    WriteWhole(target, archive);
    // Only now is the new answer waiting.
    if (KindOf(status) != EntryKind::Missing &&
        ::unlink(QFile::encodeName(status).constData()) != 0)
        Fail(QStringLiteral("Cannot remove %1: %2").arg(status, SystemReason(errno)));
}

QString ExchangeIniFile()
{
    return AppDir + QStringLiteral("exchange.ini");
}

QString ReadExchangeFolder(const QString& iniFile, QString* error)
{
    QByteArray bytes;
    if (KindOf(iniFile) == EntryKind::Missing)
        return QString();
    if (!ReadSettingsFile(iniFile, bytes, error))
        return QString();
    const QStringList lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
    for (QString line : lines) {
        line = line.trimmed();
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq > 0 && SameText(Trim(line.left(eq)), QStringLiteral("Folder")))
            return Trim(line.mid(eq + 1));
    }
    return QString();
}

std::unique_ptr<ISyncServiceClient> CreateFolderServiceClient()
{
    QString error;
    const QString folder = ReadExchangeFolder(ExchangeIniFile(), &error);
    if (!error.isEmpty())
        Fail(error);
    if (folder.isEmpty())
        Fail(GetLangText(QStringLiteral("sync.err.noservice"),
                         QStringLiteral("Служба обмена не настроена: в папке программы нет файла "
                                        "exchange.ini со строкой Folder=<папка обмена>.")));
    if (!QFileInfo(folder).isDir())
        Fail(GetLangText(QStringLiteral("sync.err.nofolder"),
                         QStringLiteral("Папка обмена не найдена:")) +
             QStringLiteral(" ") + folder);
    return std::make_unique<TFolderService>(folder);
}

} // namespace pulvex
