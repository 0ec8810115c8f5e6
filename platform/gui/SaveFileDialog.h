#pragma once
// The save dialog of the program's exports.
#include <QString>

class QFileDialog;
class QWidget;

namespace pulvex {

// Asks where to save: the chosen file, or empty when cancelled. `filter` is in
// Qt's form ("Description (*.ext)").
QString AskSaveFileName(QWidget* owner, const QString& title, const QString& name,
                        const QString& filter);

// Qt's own dialog (where the desktop offers none) opens its list with fixed
// column widths that cut the file dates off, and its side list narrower than
// the places' names: the columns take what their texts need, the names the
// rest, and the side list its longest name.
void FitSaveDialog(QFileDialog& dialog);

} // namespace pulvex
