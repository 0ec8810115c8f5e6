#include "sessions/fmSesDurationMon.h"

#include "sessions/DialogButtons.h"
#include "sessions/SesDurationRules.h"
#include "shell/Paths.h"
#include "shell/lang/LangTables.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <tuple>

namespace pulvex {

QString DefaultMonitoringDuration;
TfmSesDurationMon* fmSesDurationMon = nullptr;

TfmSesDurationMon::TfmSesDurationMon(QWidget* parent)
    : TBuiltOnFirstNeed<QDialog>(parent), m_initialLength(DefaultMonitoringDuration)
{
    setWindowTitle(GetLangText("SesDuration.Caption", ""));
}

void TfmSesDurationMon::Build()
{
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(18, 18, 18, 18);
    auto* row = new QHBoxLayout();
    sLabel1 = new QLabel(GetLangText("SesDuration.Label", ""), this);
    SESessionDuration = new QLineEdit(this);
    // Two digits, ":", two digits; an unfilled place shows as a blank.
    SESessionDuration->setInputMask(QStringLiteral("99:99;_"));
    SESessionDuration->setText(m_initialLength);
    SESessionDuration->setMaximumWidth(80);
    row->addWidget(sLabel1);
    row->addSpacing(8); // the edit sits 8 pixels right of the translated label
    row->addWidget(SESessionDuration);
    row->addStretch();
    lay->addLayout(row);
    std::tie(sButton1, sButton2) = AddDialogButtons(this, lay, GetLangText("Button.Continue", ""),
                                                    GetLangText("Button.Cancel", ""));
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
    // A recording of no length would be stored as an empty seance.
    sButton1->setEnabled(!IsZeroLength());
}

bool TfmSesDurationMon::IsZeroLength() const
{
    return NormalizeMinSecText(EditText()) == QStringLiteral("00:00");
}

bool TfmSesDurationMon::Execute(QString& Time)
{
    if (exec() != QDialog::Accepted || IsZeroLength())
        return false;
    Time = NormalizeMinSecText(EditText());
    return true;
}

} // namespace pulvex
