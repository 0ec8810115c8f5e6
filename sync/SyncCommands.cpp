#include "sync/SyncCommands.h"

#include "platform/core/DataFiles.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/RtlText.h"
#include "platform/core/SafeFormat.h"
#include "shell/Database.h"
#include "shell/InfoFile.h"
#include "shell/Paths.h"
#include "shell/SeanceData.h"
#include "shell/lang/LangTables.h"
#include "sync/FolderService.h"
#include "sync/SeanceArchive.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>

namespace pulvex {

namespace {

QString LogText(const char* key)
{
    return GetLangText(QLatin1String(key), QString());
}

void Box(const SyncPorts& ports, MsgKind kind, const char* key)
{
    ShowMessage(kind, QString(), LogText(key), mbOK, ports.Owner);
}

QString Stamp(const SyncPorts& ports)
{
    const QDateTime now = ports.Now ? ports.Now() : QDateTime::currentDateTime();
    return now.toString(QStringLiteral("yyyyMMddHHmmss"));
}

// False when the save failed: nothing may then be emptied, packed or sent, as
// the changes would be lost or travel without their corrections.
bool CommonStart(const SyncPorts& ports)
{
    const bool saved = !ports.SaveAll || ports.SaveAll();
    ports.ClearLog();
    if (!saved) {
        ports.Log(QStringLiteral("\t") +
                  GetLangText(QStringLiteral("sync.log.notsaved"),
                              QStringLiteral("Изменения обследования не удалось сохранить, "
                                             "поэтому обмен не начат: ничего не отправлено и не "
                                             "получено.")));
        return false;
    }
    // Archives of health records: the folder is the user's alone.
    const QString temp = SyncTempDir();
    const int made = MakePrivateFolder(temp.chopped(1));
    if (made != 0 && made != EEXIST)
        throw ESyncError(SafeFormat(GetLangText(QStringLiteral("sync.err.mkdir"),
                                                QStringLiteral("Cannot create the folder \"%s\"")),
                                    temp) +
                         QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(made)));
    MakeFolderPrivate(temp.chopped(1));
    // A receive cut short (a crash, a kill) is undone before anything else; one
    // that cannot be undone yet stops the exchange, as a later answer to that
    // seance would be undone with it. One whose seance is gone is only told.
    QStringList dropped;
    const QStringList stuck = RecoverSeanceUnpacks(temp, &dropped);
    for (const QString& line : dropped + stuck)
        ports.Log(QStringLiteral("\t") + line);
    if (!stuck.isEmpty())
        throw ESyncError(stuck.join(QLatin1Char('\n')));
    return true;
}

bool CheckEMails(const SyncPorts& ports, QString& patient, QString& doctor)
{
    patient = Trim(ports.PatientEMail());
    doctor = Trim(ports.DoctorEMail());
    if (!IsUsableEMail(patient)) {
        Box(ports, MsgKind::Warning, "Sync.Log10");
        return false;
    }
    if (!IsUsableEMail(doctor)) {
        Box(ports, MsgKind::Warning, "Sync.Log11");
        return false;
    }
    return true;
}

// Positions the seance set on the seance and writes one value into its record.
bool StoreSeanceValue(const QString& seanceID, const QString& name, const QString& value)
{
    if (!Database)
        return false;
    TSeanceDBObject& s = *Database->Seance;
    s.SetParentID(Database->GetParentIDFromID(seanceID));
    if (!s.Find(seanceID))
        return false;
    s.SetValue(name, value);
    return s.Update();
}

// An archive's failure reaches the log as well as the box: 7-Zip's reason and
// exit code, line by line.
template <typename F> void LoggedOnFailure(const SyncPorts& ports, F&& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        for (const QString& line : QString::fromUtf8(e.what()).split(QLatin1Char('\n')))
            ports.Log(QStringLiteral("\t") + line);
        throw;
    }
}

// Removes an archive of TEMP/ however the command ends.
struct TempArchive {
    QString path;
    ~TempArchive() { QFile::remove(path); }
};

// Judges the received record in the staging folder and stamps it there, so the
// stamps land with the answer's files or not at all. A seance whose answer
// brings no record has its own record stamped and moved in with the answer.
void CheckAndStampRecord(const SyncPorts& ports, const QString& guid, const QString& seanceID,
                         const QString& staging, QStringList& names)
{
    const QString staged = staging + QStringLiteral("/Info.txt");
    QStringList lines;
    if (names.contains(QStringLiteral("Info.txt"))) {
        try {
            LoadInfoFile(staged, lines);
        } catch (const std::exception& e) {
            throw EAnswerRefused(QString::fromUtf8(e.what()));
        }
        // The record names the seance's archives: it must keep naming this one.
        const QString stored = UnescapeInfoValue(InfoGetValue(lines, QStringLiteral("GUID")));
        if (!stored.isEmpty() && stored != guid)
            throw EAnswerRefused(
                SafeFormat(GetLangText(QStringLiteral("sync.err.badguid"),
                                       QStringLiteral("Ответ не принят: его файл Info.txt несёт "
                                                      "другой идентификатор обследования «%s». "
                                                      "Обследование не изменено.")),
                           stored));
        if (stored.isEmpty())
            InfoSetValue(lines, QStringLiteral("GUID"), EscapeInfoValue(guid));
    } else if (QFile::exists(seanceID + QStringLiteral("Info.txt"))) {
        LoadInfoFile(seanceID + QStringLiteral("Info.txt"), lines);
        names << QStringLiteral("Info.txt");
    } else {
        return;
    }
    InfoSetValue(lines, QStringLiteral("PatSyncDateFrom"), EscapeInfoValue(Stamp(ports)));
    InfoSetValue(lines, QStringLiteral("PatSyncViewed"), QStringLiteral("0"));
    SaveInfoFile(staged, lines);
}

// What a receive holds of note for its box: answers' files left out, answers
// refused, notes kept.
struct ReceiveNotes {
    QStringList Skipped, Blocked, Refused, Kept;
};

// One box says what the log holds of note.
void ShowReceiveNotes(const SyncPorts& ports, const ReceiveNotes& notes)
{
    QStringList parts;
    const auto part = [&parts](const char* key, const QString& def, const QStringList& lines) {
        if (!lines.isEmpty())
            parts << GetLangText(QLatin1String(key), def) + QStringLiteral("\n") +
                         lines.join(QLatin1Char('\n'));
    };
    part("sync.box.skipped", QStringLiteral("Эти файлы ответа пропущены: их имена небезопасны."),
         notes.Skipped);
    part("sync.box.blocked",
         QStringLiteral("Эти файлы ответа не взяты: на их месте или на месте их папок в "
                        "обследовании лежит другое:"),
         notes.Blocked);
    part("sync.box.refused",
         QStringLiteral("Ответы на эти обследования не приняты и отмечены как отклонённые; "
                        "доктор может прислать исправленный ответ:"),
         notes.Refused);
    part("sync.box.keptnotes",
         QStringLiteral("Ответ заменил ваши заметки; прежний текст сохранён рядом:"), notes.Kept);
    if (parts.isEmpty())
        return;
    const bool warn =
        !notes.Skipped.isEmpty() || !notes.Blocked.isEmpty() || !notes.Refused.isEmpty();
    ShowMessage(warn ? MsgKind::Warning : MsgKind::Information, QString(),
                parts.join(QStringLiteral("\n\n")), mbOK, ports.Owner);
}

} // namespace

QString SyncTempDir()
{
    return AppDir + QStringLiteral("TEMP/");
}

bool IsUsableEMail(const QString& address)
{
    return address.contains(QLatin1Char('@')) && address.contains(QLatin1Char('.'));
}

void SyncSendSeance(const SyncPorts& ports)
{
    if (!CommonStart(ports))
        return;
    const ExchangeFolderLogScope foreign(ports.Log);
    TDataObject* node = ports.FocusedSeanceNode();
    if (!node) {
        Box(ports, MsgKind::Information, "Sync.Log18");
        return;
    }
    auto* seance = dynamic_cast<TSeanceData*>(node);
    if (!seance) {
        Box(ports, MsgKind::Warning, "Sync.Log19");
        return;
    }
    if (!seance->PatSyncDateTo.isEmpty()) {
        Box(ports, MsgKind::Information, "Sync.Log20");
        return;
    }
    QString patient, doctor;
    if (!CheckEMails(ports, patient, doctor))
        return;
    if (seance->GUID.isEmpty()) {
        seance->GUID = Database->Seance->Create_GUID();
        StoreSeanceValue(seance->ID, QStringLiteral("GUID"), seance->GUID);
    }
    // The GUID names files in TEMP/: a stored one of another form never does.
    if (!IsSeanceGUID(seance->GUID))
        throw ESyncError(
            SafeFormat(GetLangText(QStringLiteral("sync.err.guid"),
                                   QStringLiteral("The seance identifier \"%s\" is not valid.")),
                       seance->GUID));
    // A service that is not set up is told before a day's seance is packed.
    CreateSyncClient();
    ports.Log(ports.FocusedCaption());

    ports.Log(QStringLiteral("\t") + LogText("Sync.Log15"));
    const TempArchive archive{SyncTempDir() + seance->GUID + QStringLiteral(".1")};
    QFile::remove(archive.path);
    bool packed = false;
    LoggedOnFailure(ports, [&] { packed = PackSeanceArchive(seance->ID, archive.path); });
    if (!packed)
        return;

    ports.Log(QStringLiteral("\t") + LogText("Sync.Log16"));
    UploadFileChunks(archive.path, seance->GUID + QStringLiteral(".1"));
    QFile::remove(archive.path);
    ports.Log(QStringLiteral("\t") + LogText("Sync.Log17"));
    QString result;
    const bool registered = SyncPatUpload(seance->GUID, patient, doctor, result);
    ports.Log(QStringLiteral("\t") + result);
    if (registered) {
        seance->PatSyncDateTo = Stamp(ports);
        StoreSeanceValue(seance->ID, QStringLiteral("PatSyncDateTo"), seance->PatSyncDateTo);
        if (ports.RepaintFocused)
            ports.RepaintFocused();
    }
    ports.Log(QStringLiteral("=====================================\r\n"));
}

void SyncReceiveAnswers(const SyncPorts& ports)
{
    if (!CommonStart(ports))
        return;
    const ExchangeFolderLogScope foreign(ports.Log);
    QString patient, doctor;
    if (!CheckEMails(ports, patient, doctor))
        return;
    int n = 0;
    if (!SyncGetRecordCount(doctor, patient, n, ports.Log))
        return;
    if (n == 0) {
        Box(ports, MsgKind::Information, "Sync.Log12");
        return;
    }
    // The list and the view are refreshed however the loop ends.
    struct Refresh {
        const SyncPorts& ports;
        ~Refresh()
        {
            if (ports.FillCourse)
                ports.FillCourse();
            if (ports.EmptyResultsView)
                ports.EmptyResultsView();
        }
    } refresh{ports};

    TSeanceDBObject& seances = *Database->Seance;
    const QString patientID = ports.CoursePatientID();
    bool viewEmptied = false;
    // Shown however the loop ends, before the box of an error that ended it.
    struct Summary {
        const SyncPorts& ports;
        ReceiveNotes notes;
        ~Summary() { ShowReceiveNotes(ports, notes); }
    } summary{ports, {}};
    QStringList& allSkipped = summary.notes.Skipped;
    QStringList& refused = summary.notes.Refused;
    QStringList& kept = summary.notes.Kept;
    for (int i = 1; i <= n; ++i) {
        QString guid;
        if (!SyncGetSeance(doctor, patient, guid, i, n, ports.Log) || guid.isEmpty())
            break;
        if (!IsSeanceGUID(guid))
            throw ESyncError(SafeFormat(
                GetLangText(QStringLiteral("sync.err.serviceguid"),
                            QStringLiteral("The service returned an invalid seance identifier "
                                           "\"%s\".")),
                guid));
        seances.SetParentID(patientID);
        QString seanceID, seanceDate;
        for (bool ok = seances.First(); ok && !seances.ReadEOF(); ok = seances.Next()) {
            if (seances.GetValue(QStringLiteral("GUID")) == guid) {
                seanceID = seances.ID();
                seanceDate = seances.GetValue(QStringLiteral("Date"));
                break;
            }
        }
        if (seanceID.isEmpty()) {
            ports.Log(QStringLiteral("\t") + LogText("Sync.Log13") + QStringLiteral(" ") + guid);
            SyncUpdateSeanceStatus(doctor, patient, guid, QStringLiteral("absent"), i, n,
                                   ports.Log);
            continue;
        }
        ports.Log(QStringLiteral("\t") + LogText("Sync.Log14"));
        const QString seanceName = seanceDate + QStringLiteral(" (") + guid + QLatin1Char(')');
        const TempArchive archive{SyncTempDir() + guid + QStringLiteral(".2")};
        TUnpackReport report;
        QString refusal;
        bool recordBrought = false;
        try {
            LoggedOnFailure(ports, [&] {
                DownloadFileChunks(guid + QStringLiteral(".2"), archive.path);
                if (!QFile::exists(archive.path))
                    return;
                // The view maps the seance's signal file: it lets go before files are replaced.
                if (!viewEmptied && ports.EmptyResultsView) {
                    ports.EmptyResultsView();
                    viewEmptied = true;
                }
                try {
                    UnpackSeanceArchive(
                        archive.path, QDir(seanceID).absolutePath(), SyncTempDir(), &report,
                        [&](const QString& staging, QStringList& names) {
                            recordBrought = names.contains(QStringLiteral("Info.txt"));
                            CheckAndStampRecord(ports, guid, seanceID, staging, names);
                        });
                } catch (const EAnswerRefused&) {
                    throw;
                } catch (const std::exception& e) {
                    // Not the answer's doing: it stays waiting for the next receive.
                    throw ESyncError(
                        SafeFormat(
                            GetLangText(QStringLiteral("sync.err.localfault"),
                                        QStringLiteral("Приём остановлен из-за сбоя на этом "
                                                       "компьютере, а не ответа доктора: ответ на "
                                                       "обследование %s не отклонён и ждёт "
                                                       "следующего приёма. Причина:")),
                            seanceName) +
                        QLatin1Char('\n') + QString::fromUtf8(e.what()));
                }
            });
        } catch (const EAnswerRefused& e) {
            refusal = QString::fromUtf8(e.what());
        }
        for (const QString& name : report.Skipped)
            ports.Log(QStringLiteral("\t") + LogText("sync.log.skipped") + QStringLiteral(" ") +
                      name);
        for (const QString& name : report.Blocked)
            ports.Log(QStringLiteral("\t") + LogText("sync.log.blocked") + QStringLiteral(" ") +
                      name);
        allSkipped << report.Skipped;
        if (!refusal.isEmpty()) {
            // Told to the service with its reason, so the answer no longer stands
            // before the next ones and the doctor learns why.
            const QString reason = refusal.split(QLatin1Char('\n')).join(QLatin1Char(' '));
            refused << seanceName + QStringLiteral(": ") + reason;
            if (!SyncUpdateSeanceStatus(doctor, patient, guid, QStringLiteral("refused"), i, n,
                                        ports.Log, reason))
                break;
            continue;
        }
        summary.notes.Blocked << report.Blocked;
        // The seance's own record, only stamped, is not the answer's doing.
        if (!recordBrought)
            report.Replaced.removeAll(QStringLiteral("Info.txt"));
        for (const QString& name : report.Replaced)
            ports.Log(QStringLiteral("\t") + LogText("sync.log.replaced") + QStringLiteral(" ") +
                      name);
        for (const QString& name : report.Removed)
            ports.Log(QStringLiteral("\t") + LogText("sync.log.removed") + QStringLiteral(" ") +
                      name);
        for (const auto& [notes, copy] : report.KeptNotes) {
            const QString line =
                SafeFormat(GetLangText(QStringLiteral("sync.log.keptnotes"),
                                       QStringLiteral("Заметки «%s» заменены ответом, прежние "
                                                      "сохранены как «%s»")),
                           notes, copy);
            ports.Log(QStringLiteral("\t") + line);
            kept << seanceName + QStringLiteral(": ") + line;
        }
        if (!SyncUpdateSeanceStatus(doctor, patient, guid, QString(), i, n, ports.Log))
            break;
    }
}

} // namespace pulvex
