#pragma once
// Saving a rich-text document as RTF under a name the user chooses; the notes
// and the results view's exports share it.
#include <QString>

#include <functional>

class QTextDocument;
class QWidget;

namespace pulvex {

// ".rtf" appended unless the name already holds ".rtf" anywhere (letter case
// counts, so "a.RTF" becomes "a.RTF.rtf").
QString WithRtfSuffix(const QString& name);

// Asks for a file name (filter "Microsoft Word Document (RTF)|*.rtf"); empty for
// cancelled. Tests replace it.
using TAskSaveName = std::function<QString(QWidget* owner, const QString& filter)>;
extern TAskSaveName AskRtfSaveName;

// Asks, then saves; a failure is reported in an error box. False when cancelled
// or not saved.
bool SaveDocumentAsRtf(QWidget* owner, const QTextDocument& doc);

} // namespace pulvex
