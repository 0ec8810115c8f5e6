/*
 * Dialog with one check box and three whole-number fields for the T-wave and QT settings, plus OK
 * and Cancel. The constructor sets only the name, title and size. The widgets come from Build when
 * the base class first needs them, so every widget pointer stays null until then.
 */
#include "mainwindow/fmAlgorithmSetup.h"

#include "shell/lang/LangTables.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace pulvex {

TfmAlgorithmSetup* fmAlgorithmSetup = nullptr;

namespace {
// Every field takes 0 to 10000 in steps of 1 and starts at 0, so no value outside that range can
// be entered.
QSpinBox* WholeNumberEdit(QWidget* parent, const char* name)
{
    auto* e = new QSpinBox(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setRange(0, 10000);
    e->setSingleStep(1);
    e->setValue(0);
    return e;
}
} // namespace

TfmAlgorithmSetup::TfmAlgorithmSetup(QWidget* parent) : TBuiltOnFirstNeed<QDialog>(parent)
{
    setObjectName(QStringLiteral("fmAlgorithmSetup"));
    setWindowTitle(GetLangText(QStringLiteral("falg.caption"),
                               QStringLiteral("Параметры алгоритма выделения")));
    resize(269, 172);
}

// Runs once, on the first need, and makes every child widget and layout of the dialog.
void TfmAlgorithmSetup::Build()
{
    // Its number fields keep the height and arrows they have always had, drawn through
    // a style sheet.
    setStyleSheet(QStringLiteral("QSpinBox {}"));
    auto* col = new QVBoxLayout(this);
    cbBiTwave = new QCheckBox(
        GetLangText(QStringLiteral("falg.cbBiTwave"), QStringLiteral("Двойной T-зубец")), this);
    cbBiTwave->setObjectName(QStringLiteral("cbBiTwave"));
    col->addWidget(cbBiTwave);
    // The three fields sit in a form layout, each beside its translated caption, in the order
    // T-wave, minimum QT, maximum QT.
    auto* form = new QFormLayout;
    eTFreq = WholeNumberEdit(this, "eTFreq");
    eMinQT = WholeNumberEdit(this, "eMinQT");
    eMaxQT = WholeNumberEdit(this, "eMaxQT");
    form->addRow(
        GetLangText(QStringLiteral("falg.eTFreq"), QStringLiteral("Длительность T-зубца, мс")),
        eTFreq);
    form->addRow(GetLangText(QStringLiteral("falg.eMinQT"),
                             QStringLiteral("Минимальная длительность QT, мс")),
                 eMinQT);
    form->addRow(GetLangText(QStringLiteral("falg.eMaxQT"),
                             QStringLiteral("Максимальная длительность QT, мс")),
                 eMaxQT);
    col->addLayout(form);
    // The stretch keeps the buttons at the bottom when the dialog is taller than its contents.
    col->addStretch(1);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    sButton1 = new QPushButton(GetLangText(QStringLiteral("falg.ok"), QStringLiteral("ОК")), this);
    sButton1->setObjectName(QStringLiteral("sButton1"));
    // The default button, so Enter accepts the dialog.
    sButton1->setDefault(true);
    sButton2 = new QPushButton(
        GetLangText(QStringLiteral("falg.cancel"), QStringLiteral("Отменить")), this);
    sButton2->setObjectName(QStringLiteral("sButton2"));
    row->addWidget(sButton1);
    row->addWidget(sButton2);
    col->addLayout(row);
    // OK and Cancel only end the dialog with Accepted or Rejected; the values stay in the fields
    // until the next change.
    connect(sButton1, &QPushButton::clicked, this, &QDialog::accept);
    connect(sButton2, &QPushButton::clicked, this, &QDialog::reject);
}

} // namespace pulvex
