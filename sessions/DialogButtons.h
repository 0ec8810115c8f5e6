#pragma once
// The two buttons that end the small session dialogs: the default one accepts,
// the other rejects; they stand at the right under the dialog's column.
#include <QString>

#include <utility>

class QDialog;
class QPushButton;
class QVBoxLayout;

namespace pulvex {

std::pair<QPushButton*, QPushButton*> AddDialogButtons(QDialog* dialog, QVBoxLayout* column,
                                                       const QString& acceptText,
                                                       const QString& rejectText);

} // namespace pulvex
