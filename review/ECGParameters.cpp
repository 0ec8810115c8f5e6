#include "review/ECGParameters.h"

#include "review/ModalResults.h"
#include "review/analysis/DisplayNumbers.h"
#include "shell/lang/LangTables.h"

#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

namespace pulvex {

TfmECGParameters* fmECGParameters = nullptr;

namespace {
QDoubleSpinBox* MakeEdit(QWidget* parent, const QLocale& locale)
{
    auto* e = new QDoubleSpinBox(parent);
    e->setRange(0, 100000);
    e->setDecimals(1);
    e->setSingleStep(1);
    e->setLocale(locale);
    return e;
}
} // namespace

TfmECGParameters::TfmECGParameters(QWidget* parent)
    : TBuiltOnFirstNeed<QDialog>(parent), m_locale(DisplayLocale())
{
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    setWindowTitle(GetLangText(QStringLiteral("ecgpf.caption"), QStringLiteral("Параметры")));
}

void TfmECGParameters::Build()
{
    sRadioButton1 = new QRadioButton(this);
    sRadioButton2 = new QRadioButton(this);
    sRadioButton1->setChecked(true);
    sLabelFX1 =
        new QLabel(GetLangText(QStringLiteral("ecgpf.l1"), QStringLiteral("Автоматически")), this);
    sLabelFX2 = new QLabel(
        GetLangText(QStringLiteral("ecgpf.l2"), QStringLiteral("Ручная настойка")), this);
    sLabelFX7 =
        new QLabel(GetLangText(QStringLiteral("ecgpf.l3"), QStringLiteral("Порог, мкВ")), this);
    sLabelFX8 =
        new QLabel(GetLangText(QStringLiteral("ecgpf.l4"), QStringLiteral("Пропуск, мс")), this);
    sLabelFX1->setBuddy(sRadioButton1);
    sLabelFX2->setBuddy(sRadioButton2);
    edtAlgorithmThreshold = MakeEdit(this, m_locale);
    edtAlgorithmSkipTime = MakeEdit(this, m_locale);
    sButton1 = new QPushButton(
        GetLangText(QStringLiteral("ecgpf.btn1"), QStringLiteral("Пересчитать")), this);
    sButton2 = new QPushButton(
        GetLangText(QStringLiteral("ecgpf.btn2"), QStringLiteral("Отменить")), this);
    sButton1->setDefault(true);

    auto* grid = new QGridLayout;
    grid->addWidget(sRadioButton1, 0, 0);
    grid->addWidget(sLabelFX1, 0, 1, 1, 2);
    grid->addWidget(sRadioButton2, 1, 0);
    grid->addWidget(sLabelFX2, 1, 1, 1, 2);
    grid->addWidget(sLabelFX7, 2, 1);
    grid->addWidget(edtAlgorithmThreshold, 2, 2);
    grid->addWidget(sLabelFX8, 3, 1);
    grid->addWidget(edtAlgorithmSkipTime, 3, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(sButton1);
    buttons->addWidget(sButton2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(sButton1, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(sButton2, &QPushButton::clicked, this, [this] { done(mrCancel); });
}

void TfmECGParameters::reject()
{
    done(mrCancel);
}

} // namespace pulvex
