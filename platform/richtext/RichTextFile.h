#pragma once
// Rich-text documents on disk. The conclusion "z.rvf" and the anamnesis
// "Anamnez.rvf" keep their names and hold RTF, like the templates and exports.
#include <QString>

class QTextDocument;

namespace pulvex {

inline constexpr char kConclusionFileName[] = "z.rvf";
inline constexpr char kAnamnesisFileName[] = "Anamnez.rvf";

// Loads an RTF file into doc. False when the file cannot be read (doc unchanged)
// or does not parse as RTF (doc holds what could be read, empty for a file that
// is not RTF at all, such as a document in the old binary format, and for one
// too large to lay out, which is answered at once). *error gets
// the reason. The caller keeps the document unmodified afterwards, so a failed
// load is never written back unless the user edits it.
bool LoadRtfFile(const QString& fileName, QTextDocument* doc, QString* error = nullptr);

// Writes doc as RTF through the whole-file writer: the old file stays whole
// until the new one is complete and checked. False with *error when it cannot be written.
bool SaveRtfFile(const QString& fileName, const QTextDocument& doc, QString* error = nullptr);

} // namespace pulvex
