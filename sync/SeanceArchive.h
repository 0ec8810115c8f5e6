#pragma once
// Password-protected 7z archives of seance folders, made and read by the 7-Zip
// command-line program. The password goes to its standard input, never on a
// command line. Failures throw ESyncError with 7-Zip's own error lines.
#include "sync/SyncClient.h"

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>

namespace pulvex {

extern const char* const SeanceArchivePassword;

// "7zz", "7z" or "7za": the program folder first, then PATH. Empty when none.
QString FindSevenZipProgram();
// Replaces the program searched for (tests); empty restores the search.
void SetSevenZipProgram(const QString& program);

// Every file of folder and its sub-folders, names relative to folder.
bool PackSeanceArchive(const QString& folder, const QString& archiveFile);

// The most bytes a received file of that name may hold: a record file a few
// MB, a signal file what a day's recording at the highest rate holds.
qint64 ReceivedFileLimit(const QString& relativeName);

// What an unpack did to the seance folder, names relative to it.
struct TUnpackReport {
    QStringList Skipped;  // entries left out, printable
    QStringList Blocked;  // files left out as the seance holds something else in their place
    QStringList Replaced; // files of the folder the answer replaced
    QStringList Removed;  // taken away with the beats they belonged to
    // Notes the answer replaced, and the name their old text is kept under.
    QList<QPair<QString, QString>> KeptNotes;
};

// The name replaced notes are kept under beside the new ones:
// "z.rvf" -> "z.before-answer-20261213-113000.rvf".
QString KeptNotesName(const QString& relativeName, const QDateTime& when);

// Judges a received signal file as the program's reader takes it: the header
// of the kind ("ECG DATA FILE" ... 00 byte), whole 8-byte records, and times
// the view can show. Empty when sound, else what is wrong. A file that cannot
// be read is no verdict: empty, with the system's reason in `failure`.
QString JudgeSignalFile(const QString& path, QString* failure = nullptr);

// Judges the staged answer before anything in the seance changes. `staging`
// holds the taken files under their relative `names`; the check may rewrite or
// add files there (adding their names), and throws EAnswerRefused to refuse the
// whole answer.
using StagedAnswerCheck = std::function<void(const QString& staging, QStringList& names)>;

// Lists the archive (7z only) and judges each name as the archive holds it:
// names with "..", absolute names, control characters or bytes that are not
// UTF-8, links and everything under a left-out entry are left out and named
// (printable) in the report. The declared sizes are checked against
// each file's limit and the room under stagingParent before anything is
// written. The rest is extracted into a staging folder under stagingParent,
// judged there, and then moved into folder all or nothing: replaced files are
// kept aside under a journal until every new file is in place, so an
// interrupted unpack is rolled back by RecoverSeanceUnpacks. An answer that
// replaces "RR.bfd" without its own "badrr.dat" takes the old one away; notes
// (".rvf") it replaces keep their old text beside them (KeptNotesName).
// stagingParent must lie on the file system of folder. Throws EAnswerRefused
// only on the answer's own evidence (7-Zip's report of a damaged archive, which
// a test of the archive confirms, a file judged damaged, sizes past their
// limits, nothing that can be taken or land), ESyncError when this computer
// fails it (a killed 7-Zip, no room or inodes, a file it cannot read).
bool UnpackSeanceArchive(const QString& archiveFile, const QString& folder,
                         const QString& stagingParent, TUnpackReport* report = nullptr,
                         const StagedAnswerCheck& check = {});

// Rolls back every unpack under stagingParent that was interrupted while it
// moved files, and removes every staging folder left there. Returns a line for
// each that could not be rolled back (it stays for a later try). With
// `dropped`, an unpack whose seance folder is gone is forgotten instead, its
// old files kept aside, and a line says so; without, it is left as it is.
QStringList RecoverSeanceUnpacks(const QString& stagingParent, QStringList* dropped = nullptr);

// Called before every rename of an unpack's swap (tests stop a child there).
void SetUnpackRenameHook(std::function<void()> hook);

} // namespace pulvex
