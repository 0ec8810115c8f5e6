/*
 * Asks for the password that unlocks a card's personal data and compares its scrambled form with
 * the one read from Options.dat in the program folder. Execute reports whether the data is to be
 * shown (1), hidden (2) or neither (-1). A change-password dialog owned by this window replaces
 * the stored password and rewrites the file.
 */
#include "mainwindow/fmAboutPatient.h"
#include "mainwindow/fmChangePwd.h"

#include "mainwindow/PasswordLock.h"
#include "platform/core/MessageBoxes.h"
#include "shell/Paths.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace pulvex {

TfmAboutPatient* fmAboutPatient = nullptr;

TfmAboutPatient::TfmAboutPatient(QWidget* parent) : TBuiltOnFirstNeed<QDialog>(parent)
{
    setWindowTitle(QStringLiteral("Управление информацией"));
    resize(341, 84);
    fmChangePwd = new TfmChangePwd(this);

    FN = AppDir + QStringLiteral("Options.dat");
    // Starts from the default scrambled password; only an existing file overrides it.
    pwd = DefaultScrambledPassword();
    // A file that cannot be read leaves the password as far as it was read.
    if (QFileInfo::exists(FN))
        ReadPasswordFile(FN, pwd);
}

void TfmAboutPatient::Build()
{
    auto* col = new QVBoxLayout(this);
    Label2 = new QLabel(QStringLiteral("Пароль для отображения информации"), this);
    MaskEdit1 = PasswordEdit(this);
    col->addWidget(Label2);
    col->addWidget(MaskEdit1);
    auto* row = new QHBoxLayout;
    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("Скрыть"), this);
    Button3 = new QPushButton(QStringLiteral("Сменить пароль"), this);
    row->addWidget(Button1);
    row->addWidget(Button2);
    row->addWidget(Button3);
    col->addLayout(row);
    connect(Button1, &QPushButton::clicked, this, &TfmAboutPatient::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TfmAboutPatient::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TfmAboutPatient::Button3Click);
}

int TfmAboutPatient::Execute()
{
    // The caption only shows how long the scrambled test text stays on screen.
    setWindowTitle(ScramblePassword(QStringLiteral("Tavix")));
    QString shown = windowTitle();
    // Cut at the first NUL character, so the number shown counts only the characters before it.
    const qsizetype nul = shown.indexOf(QChar(0));
    if (nul >= 0)
        shown.truncate(nul);
    setWindowTitle(QString::number(shown.size()));
    // Reset on every run, so closing with the window's cross returns -1 and never the previous
    // result.
    ExitCode = -1;
    exec();
    return ExitCode;
}

void TfmAboutPatient::Button1Click()
{
    EnsureBuilt();
    // The typed text is scrambled before the comparison, because pwd holds only the scrambled
    // form.
    if (ScramblePassword(MaskEdit1->text()) == pwd) {
        ExitCode = 1;
        accept();
    } else {
        PasswordErrorBox(this, QStringLiteral("Неверный пароль..."));
    }
}

void TfmAboutPatient::Button2Click()
{
    ExitCode = 2;
    accept();
}

void TfmAboutPatient::Button3Click()
{
    QString newPwd;
    // A cancelled change leaves pwd and the file untouched. On success the new value goes into
    // memory first, then into the file.
    if (!fmChangePwd->Execute(pwd, newPwd))
        return;
    pwd = newPwd;
    WritePasswordFile(FN, pwd);
}

// Accept and reject both end here, so the typed password is cleared on every close and is never
// shown again on the next run.
void TfmAboutPatient::done(int r)
{
    // Nothing was typed into a window never built.
    if (MaskEdit1)
        MaskEdit1->clear();
    QDialog::done(r);
}

} // namespace pulvex
