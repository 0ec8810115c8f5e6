#pragma once
// Password-protected 7z archives of seance folders, made and read by the 7-Zip
// command-line program. The password goes to its standard input, never on a
// command line. Failures throw ESyncError with 7-Zip's own error lines.
#include <QString>
#include <QStringList>

namespace pulvex {

extern const char* const SeanceArchivePassword;

// "7zz", "7z" or "7za": the program folder first, then PATH. Empty when none.
QString FindSevenZipProgram();
// Replaces the program searched for (tests); empty restores the search.
void SetSevenZipProgram(const QString& program);

// Every file of folder and its sub-folders, names relative to folder.
bool PackSeanceArchive(const QString& folder, const QString& archiveFile);

// Extracts into a fresh staging folder under stagingParent, then moves only
// regular files with clean relative names into folder, each replacing its
// namesake by rename; everything else is left out and named in skipped. The
// staging folder is always removed; a failed extraction leaves folder untouched.
bool UnpackSeanceArchive(const QString& archiveFile, const QString& folder,
                         const QString& stagingParent, QStringList* skipped = nullptr);

} // namespace pulvex
