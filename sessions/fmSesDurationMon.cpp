#include "sessions/fmSesDurationMon.h"

#include "sessions/SesDurationRules.h"
#include "shell/Paths.h"
#include "shell/lang/LangTables.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace pulvex {

QString DefaultMonitoringDuration;
TfmSesDurationMon* fmSesDurationMon = nullptr;

TfmSesDurationMon::TfmSesDurationMon(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(GetLangText("SesDuration.Caption", ""));
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(18, 18, 18, 18);
    auto* row = new QHBoxLayout();
    sLabel1 = new QLabel(GetLangText("SesDuration.Label", ""), this);
    SESessionDuration = new QLineEdit(this);
    // Two digits, ":", two digits; an unfilled place shows as a blank.
    SESessionDuration->setInputMask(QStringLiteral("99:99;_"));
    SESessionDuration->setText(DefaultMonitoringDuration);
    SESessionDuration->setMaximumWidth(80);
    row->addWidget(sLabel1);
    row->addSpacing(8); // the edit sits 8 pixels right of the translated label
    row->addWidget(SESessionDuration);
    row->addStretch();
    lay->addLayout(row);
    lay->addSpacing(12);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    sButton1 = new QPushButton(GetLangText("Button.Continue", ""), this);
    sButton2 = new QPushButton(GetLangText("Button.Cancel", ""), this);
    sButton1->setDefault(true);
    buttons->addWidget(sButton1);
    buttons->addWidget(sButton2);
    lay->addLayout(buttons);
    connect(sButton1, &QPushButton::clicked, this, &QDialog::accept);
    connect(sButton2, &QPushButton::clicked, this, &QDialog::reject);
    connect(SESessionDuration, &QLineEdit::textChanged, this,
            &TfmSesDurationMon::SESessionDurationChange);
    SESessionDurationChange();
}

QString TfmSesDurationMon::EditText() const
{
    // Blanks of the mask read as blanks, so the rules turn them into "0".
    QString s = SESessionDuration->displayText();
    s.replace(u'_', u' ');
    return s;
}

void TfmSesDurationMon::SESessionDurationChange()
{
    const QString s = ClampMonitoringDurationText(EditText());
    if (s != SESessionDuration->displayText()) {
        const int pos = SESessionDuration->cursorPosition();
        SESessionDuration->setText(s);
        SESessionDuration->setCursorPosition(pos);
    }
}

bool TfmSesDurationMon::Execute(QString& Time)
{
    if (exec() != QDialog::Accepted)
        return false;
    Time = NormalizeMinSecText(EditText());
    return true;
}

} // namespace pulvex
