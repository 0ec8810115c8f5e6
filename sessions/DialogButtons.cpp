#include "sessions/DialogButtons.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace pulvex {

std::pair<QPushButton*, QPushButton*> AddDialogButtons(QDialog* dialog, QVBoxLayout* column,
                                                       const QString& acceptText,
                                                       const QString& rejectText)
{
    column->addSpacing(12);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    auto* accept = new QPushButton(acceptText, dialog);
    auto* reject = new QPushButton(rejectText, dialog);
    accept->setDefault(true);
    buttons->addWidget(accept);
    buttons->addWidget(reject);
    column->addLayout(buttons);
    QObject::connect(accept, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(reject, &QPushButton::clicked, dialog, &QDialog::reject);
    return {accept, reject};
}

} // namespace pulvex
