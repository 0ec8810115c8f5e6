#include "sync/FolderService.h"

#include "platform/core/RtlText.h"
#include "shell/Paths.h"
#include "shell/lang/LangTables.h"
#include "sync/SyncRoutines.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

namespace pulvex {

namespace {

[[noreturn]] void Fail(const QString& message)
{
    throw ESyncError(message);
}

void WriteWhole(const QString& path, const QByteArray& bytes)
{
    QSaveFile f(path);
    f.setDirectWriteFallback(false);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.flush() || !f.commit())
        Fail(QStringLiteral("Cannot write \"%1\": %2").arg(path, f.errorString()));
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
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    const QStringList lines = QString::fromUtf8(f.read(65536)).split(QLatin1Char('\n'));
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

bool IsRemoteArchiveName(const QString& name)
{
    return (name.endsWith(QLatin1String(".1")) || name.endsWith(QLatin1String(".2")))
        && IsSeanceGUID(name.left(name.size() - 2));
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
        Fail(QStringLiteral("The service refuses the file name \"%1\".").arg(name));
    if (offset < 0)
        Fail(QStringLiteral("Invalid offset %1.").arg(offset));
    // Chunks gather under a hidden name; the file appears whole when it is registered.
    QFile f(PartialPath(name));
    QIODevice::OpenMode mode = QIODevice::ReadWrite;
    if (offset == 0)
        mode |= QIODevice::Truncate;
    if (!f.open(mode) || !f.seek(offset) || f.write(data) != data.size() || !f.flush())
        Fail(QStringLiteral("Cannot write \"%1\": %2").arg(f.fileName(), f.errorString()));
}

std::optional<QByteArray> TFolderService::ReceiveFileChunk(const QString& name, qint64 offset,
                                                           qint32 count)
{
    if (!IsRemoteArchiveName(name))
        Fail(QStringLiteral("The service refuses the file name \"%1\".").arg(name));
    QFile f(Path(name));
    if (!f.open(QIODevice::ReadOnly))
        Fail(QStringLiteral("The service has no file \"%1\".").arg(name));
    if (offset < 0 || count < 0 || !f.seek(offset))
        return QByteArray();
    return f.read(count);
}

QList<QString> TFolderService::WaitingAnswers(const QString& doctor, const QString& patient) const
{
    QList<QString> out;
    const QStringList answers =
        QDir(FFolder).entryList({QStringLiteral("S*.2")}, QDir::Files, QDir::Name);
    for (const QString& file : answers) {
        if (!IsRemoteArchiveName(file) || QFile::exists(Path(file + QStringLiteral(".status"))))
            continue;
        const QString info = Path(file + QStringLiteral(".info"));
        if (SameAddress(InfoValue(info, QStringLiteral("Patient")), patient)
            && SameAddress(InfoValue(info, QStringLiteral("Doctor")), doctor))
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
            result = QStringLiteral("No answer is waiting.");
        } else {
            success = true;
            result = waiting.first();
        }
    } else if (operation == QLatin1String("PatUpdateSeanceStatus")) {
        const QString guid = arg3;
        if (!IsSeanceGUID(guid) || !QFile::exists(Path(guid + QStringLiteral(".2")))) {
            result = QStringLiteral("No answer for %1.").arg(guid);
            return;
        }
        WriteWhole(Path(guid + QStringLiteral(".2.status")),
                   InfoText({{QStringLiteral("Status"), arg4.isEmpty() ? QStringLiteral("taken") : arg4},
                             {QStringLiteral("Patient"), arg2},
                             {QStringLiteral("Time"), Stamp()}}));
        success = true;
    } else if (operation == QLatin1String("PatUpload")) {
        const QString guid = arg1;
        const QString name = guid + QStringLiteral(".1");
        if (!IsSeanceGUID(guid) || !QFile::exists(PartialPath(name))) {
            result = QStringLiteral("Nothing was uploaded for %1.").arg(guid);
            return;
        }
        WriteWhole(Path(name + QStringLiteral(".info")),
                   InfoText({{QStringLiteral("Patient"), Trim(arg2)},
                             {QStringLiteral("Doctor"), Trim(arg3)},
                             {QStringLiteral("Sent"), Stamp()}}));
        QFile::remove(Path(name));
        if (!QFile::rename(PartialPath(name), Path(name)))
            Fail(QStringLiteral("Cannot register \"%1\".").arg(name));
        success = true;
        result = QStringLiteral("Registered %1").arg(guid);
    } else {
        Fail(QStringLiteral("Unknown operation \"%1\".").arg(operation));
    }
}

QList<TFolderService::Entry> TFolderService::List() const
{
    QList<Entry> out;
    const QStringList sent = QDir(FFolder).entryList({QStringLiteral("S*.1")}, QDir::Files, QDir::Name);
    for (const QString& file : sent) {
        if (!IsRemoteArchiveName(file))
            continue;
        Entry e;
        e.GUID = file.left(file.size() - 2);
        const QString info = Path(file + QStringLiteral(".info"));
        e.Patient = InfoValue(info, QStringLiteral("Patient"));
        e.Doctor = InfoValue(info, QStringLiteral("Doctor"));
        e.Sent = InfoValue(info, QStringLiteral("Sent"));
        e.Answered = QFile::exists(Path(e.GUID + QStringLiteral(".2")));
        e.Status = InfoValue(Path(e.GUID + QStringLiteral(".2.status")), QStringLiteral("Status"));
        out << e;
    }
    return out;
}

void TFolderService::Answer(const QString& guid, const QString& archiveFile)
{
    if (!IsSeanceGUID(guid))
        Fail(QStringLiteral("\"%1\" is not a seance identifier.").arg(guid));
    const QString sentInfo = Path(guid + QStringLiteral(".1.info"));
    if (!QFile::exists(sentInfo))
        Fail(QStringLiteral("No seance %1 was sent.").arg(guid));
    const QString target = Path(guid + QStringLiteral(".2"));
    if (QFile::exists(target))
        Fail(QStringLiteral("Seance %1 is answered already.").arg(guid));
    QFile src(archiveFile);
    if (!src.open(QIODevice::ReadOnly))
        Fail(QStringLiteral("Cannot read \"%1\".").arg(archiveFile));
    // The info file goes first: an answer is only counted once both are there.
    WriteWhole(target + QStringLiteral(".info"),
               InfoText({{QStringLiteral("Patient"), InfoValue(sentInfo, QStringLiteral("Patient"))},
                         {QStringLiteral("Doctor"), InfoValue(sentInfo, QStringLiteral("Doctor"))},
                         {QStringLiteral("Answered"), Stamp()}}));
    WriteWhole(target, src.readAll());
}

QString ExchangeIniFile()
{
    return AppDir + QStringLiteral("exchange.ini");
}

QString ReadExchangeFolder(const QString& iniFile)
{
    QFile f(iniFile);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    const QStringList lines = QString::fromUtf8(f.read(65536)).split(QLatin1Char('\n'));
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
    const QString folder = ReadExchangeFolder(ExchangeIniFile());
    if (folder.isEmpty())
        Fail(GetLangText(QStringLiteral("sync.err.noservice"),
                         QStringLiteral("Служба обмена не настроена: в папке программы нет файла "
                                        "exchange.ini со строкой Folder=<папка обмена>.")));
    if (!QFileInfo(folder).isDir())
        Fail(GetLangText(QStringLiteral("sync.err.nofolder"),
                         QStringLiteral("Папка обмена не найдена:"))
             + QStringLiteral(" ") + folder);
    return std::make_unique<TFolderService>(folder);
}

} // namespace pulvex
