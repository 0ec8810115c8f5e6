/*
 * A floating tool window with one line edit. Each change of its text switches the main window to
 * the participant list if needed, then focuses the first top-level participant whose caption
 * starts with the text, ignoring case. Return, Enter or Escape close it, and every show centres it
 * and focuses the edit.
 */
#include "mainwindow/fmFind.h"

#include "shell/SeanceData.h"
#include "shell/lang/LangTables.h"
#include "mainwindow/FormContainer.h"
#include "mainwindow/ListForms.h"
#include "mainwindow/PatientTV.h"
#include "mainwindow/fmMain.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>
#include <QVBoxLayout>

namespace pulvex {

TfmFind* fmFind = nullptr;

// The tool and stays-on-top flags keep it above the main window, which is its parent.
TfmFind::TfmFind(TfmMain* main) : QWidget(main, Qt::Tool | Qt::WindowStaysOnTopHint), FMain(main)
{
    setObjectName(QStringLiteral("fmFind"));
    setWindowTitle(GetLangText(QStringLiteral("fpf.caption"), QStringLiteral("Поиск участника")));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(6, 6, 6, 6);
    sEdit1 = new QLineEdit(this);
    col->addWidget(sEdit1);
    resize(240, 39);
    sEdit1->installEventFilter(this);
    connect(sEdit1, &QLineEdit::textChanged, this, &TfmFind::sEdit1Change);
}

void TfmFind::sEdit1Change()
{
    if (FMain->fcTV->CurrentForm() != fmPatientTV) {
        FMain->sbPatientViewClick();
        // Corrections that could not be written keep their seance list, and
        // the participant whose seances it shows.
        if (FMain->fcTV->CurrentForm() != fmPatientTV)
            return;
    }
    const QString text = sEdit1->text();
    // Empty text leaves the focus where it was.
    if (text.isEmpty())
        return;
    // Both sides are upper-cased, so "ab" finds a participant captioned "Abc". The siblings are
    // walked from the first, so the first match in list order wins.
    const QString wanted = text.toUpper();
    TPatientTV* tv = FMain->PatientTV;
    for (PVirtualNode n = tv->GetFirst(); n; n = tv->GetNextSibling(n)) {
        if (tv->GetNodeCaption(n).toUpper().startsWith(wanted)) {
            tv->SetFocusedNode(n);
            tv->InvalidateNode(n);
            return;
        }
    }
}

bool TfmFind::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Both the press and the release of these keys are swallowed, so the edit never sees them;
        // only the press closes the window.
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
            if (event->type() == QEvent::KeyPress)
                close();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TfmFind::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Centred on the available area of the window's screen at every show, not only the first.
    if (QScreen* s = screen())
        move(s->availableGeometry().center() - rect().center());
    sEdit1->setFocus();
}

} // namespace pulvex
