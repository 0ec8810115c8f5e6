/*
 * Builds the two list forms that the main window's left panel switches between, plus a global
 * pointer for each. Both forms get the same borderless look from SetListFormLook. The participant
 * form creates its tree at once. The course form only sets its look in the constructor; its header
 * row and tree are made in Build, which the base class runs on first show or first need, and then
 * OnBuilt is called.
 */
#include "mainwindow/ListForms.h"

#include "shell/lang/LangTables.h"
#include "mainwindow/PatientTV.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace pulvex {

// Both start as null; nothing in this file assigns them.
TfmPatientTV* fmPatientTV = nullptr;
TfmCourseTV* fmCourseTV = nullptr;

namespace {
// Frameless, with a fixed starting size and a filled warm background so the form is never
// see-through; the whole form uses 13-pixel Arial.
void SetListFormLook(QWidget* form, const QSize& client)
{
    form->setWindowFlags(Qt::FramelessWindowHint);
    form->resize(client);
    form->setAutoFillBackground(true);
    QPalette pal = form->palette();
    pal.setColor(QPalette::Window, QColor(248, 244, 239));
    form->setPalette(pal);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(13);
    form->setFont(f);
}
} // namespace

TfmPatientTV::TfmPatientTV(QWidget* owner) : QWidget(owner)
{
    setObjectName(QStringLiteral("fmPatientTV"));
    SetListFormLook(this, QSize(175, 446));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    PatientTV = new TPatientTV(this);
    // The font is set here too, because the tree's constructor copies the owner's font only when
    // the owner is a window, and this form is not one.
    PatientTV->setFont(font());
    layout->addWidget(PatientTV);
}

TfmCourseTV::TfmCourseTV(QWidget* owner) : TBuiltOnFirstNeed<QWidget>(owner)
{
    setObjectName(QStringLiteral("fmCourseTV"));
    SetListFormLook(this, QSize(323, 446));
}

void TfmCourseTV::Build()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    Panel1 = new QWidget(this);
    Panel1->setFixedHeight(29);
    Panel1->setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(Panel1);
    row->setContentsMargins(8, 0, 4, 0);
    lbl1 = new QLabel(QStringLiteral("  Идентификатор:"), Panel1);
    QFont bold = font();
    bold.setBold(true);
    lbl1->setFont(bold);
    // The label's built-in text is passed as the fallback for the key mf.l5.
    lbl1->setText(GetLangText(QStringLiteral("mf.l5"), lbl1->text()));
    lblPatientName = new QLabel(Panel1);
    // The name has always shown in the program's own font, not the list's.
    lblPatientName->setFont(QApplication::font(lblPatientName));
    row->addWidget(lbl1);
    row->addWidget(lblPatientName, 1);
    layout->addWidget(Panel1);
    CourseTV = new TCourseTV(this);
    CourseTV->setFont(font());
    layout->addWidget(CourseTV, 1);
    // The hook may be empty, so it is tested before the call. It runs only after every widget
    // above exists.
    if (OnBuilt)
        OnBuilt();
}

} // namespace pulvex
