/*
 * Drives the end-of-session box. Each show restarts a countdown that ticks once a second through
 * CountdownStep, rewriting the lower label until the count reaches zero and then clicking Close,
 * which accepts the dialog. showEvent and hideEvent keep Timer1 and the IsVisible flag in step
 * with the window.
 */
#include "sessions/fmSesMessage.h"

#include "platform/core/SafeFormat.h"
#include "shell/lang/LangTables.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace pulvex {

TfmSesMessage* fmSesMessage = nullptr;

TfmSesMessage::TfmSesMessage(QWidget* parent) : TBuiltOnFirstNeed<QDialog>(parent)
{
    setWindowTitle(GetLangText("sesmsgf.caption", "Сообщение"));
    // Read once here; its %d receives the seconds left.
    fmtMsg = GetLangText("sesmsgf.msg1", "Это окно будет автоматически закрыто через %d сек.");
    Timer1.setInterval(1000);
    connect(&Timer1, &QTimer::timeout, this, &TfmSesMessage::CountdownStep);
    setMinimumWidth(360);
}

void TfmSesMessage::Build()
{
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(24, 20, 24, 16);
    L1 = new QLabel(GetLangText("sesmsgf.l1", "Сессия завершена"), this);
    QFont f = L1->font();
    f.setPointSizeF(f.pointSizeF() * 1.5);
    f.setBold(true);
    L1->setFont(f);
    L1->setAlignment(Qt::AlignCenter);
    // Filled before the box is first laid out, so it opens wide enough for the countdown.
    L2 = new QLabel(SafeFormat(fmtMsg, 5), this);
    L2->setAlignment(Qt::AlignCenter);
    lay->addWidget(L1);
    lay->addSpacing(6);
    lay->addWidget(L2);
    lay->addSpacing(10);
    auto* row = new QHBoxLayout();
    row->addStretch();
    sButton1 = new QPushButton(GetLangText("sesmsgf.btn1", "Закрыть"), this);
    row->addWidget(sButton1);
    row->addStretch();
    lay->addLayout(row);
    connect(sButton1, &QPushButton::clicked, this, &QDialog::accept);
}

void TfmSesMessage::ShowMessage()
{
    setWindowModality(Qt::ApplicationModal);
    show();
}

void TfmSesMessage::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Starting at 6 and stepping at once shows 5 right away; the next ticks show 4, 3, 2 and 1,
    // and the fifth tick closes the box, five seconds after it appeared.
    m_tag = 6;
    CountdownStep();
    Timer1.start();
    m_isVisible = true;
}

void TfmSesMessage::hideEvent(QHideEvent* e)
{
    // The timer stops however the box is hidden, so no tick later clicks Close on a hidden box.
    Timer1.stop();
    m_isVisible = false;
    QDialog::hideEvent(e);
}

void TfmSesMessage::CountdownStep()
{
    // The box is built first, so a direct call before the window was ever shown still finds L2 and
    // sButton1.
    EnsureBuilt();
    --m_tag;
    if (m_tag > 0) {
        L2->setText(SafeFormat(fmtMsg, m_tag));
        return;
    }
    Timer1.stop();
    // Clicking the button sends the close through the same clicked-to-accept connection as a
    // user's click.
    sButton1->click();
}

} // namespace pulvex
