#include "review/IVGSetupUnit.h"

#include "platform/core/MessageBoxes.h"
#include "review/ModalResults.h"
#include "review/analysis/DisplayNumbers.h"
#include "shell/lang/LangTables.h"

#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace pulvex {

TfmIVGSetup* fmIVGSetup = nullptr;

namespace {
QDoubleSpinBox* MakeEdit(QWidget* parent, const QLocale& locale)
{
    auto* e = new QDoubleSpinBox(parent);
    e->setRange(0, 10000);
    e->setDecimals(0);
    e->setSingleStep(1);
    e->setLocale(locale);
    return e;
}
QString Text(const char* key)
{
    return GetLangText(QLatin1String(key), QStringLiteral("???"));
}
} // namespace

TfmIVGSetup::TfmIVGSetup(QWidget* parent)
    : TBuiltOnFirstNeed<QDialog>(parent), m_locale(DisplayLocale())
{
    setWindowFlags(Qt::Tool);
    setWindowTitle(Text("IVGSetup.Caption"));
}

void TfmIVGSetup::Build()
{
    lblMin = new QLabel(Text("IVGSetup.lblMin"), this);
    lblMax = new QLabel(Text("IVGSetup.lblMax"), this);
    edtMin = MakeEdit(this, m_locale);
    edtMax = MakeEdit(this, m_locale);
    rbPatient = new QRadioButton(Text("IVGSetup.rbPatient"), this);
    rbObservation = new QRadioButton(Text("IVGSetup.rbObservation"), this);
    rbPatient->setChecked(true);
    btnDefault = new QPushButton(Text("IVGSetup.btnDefault"), this);
    btnSave = new QPushButton(Text("IVGSetup.btnSave"), this);
    btnCancel = new QPushButton(Text("IVGSetup.btnCancel"), this);
    btnSave->setDefault(true);

    auto* grid = new QGridLayout;
    grid->addWidget(lblMin, 0, 0);
    grid->addWidget(edtMin, 0, 1);
    grid->addWidget(lblMax, 1, 0);
    grid->addWidget(edtMax, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnDefault);
    buttons->addStretch();
    buttons->addWidget(btnSave);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(rbPatient);
    layout->addWidget(rbObservation);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(btnSave, &QPushButton::clicked, this, &TfmIVGSetup::btnSaveClick);
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
    connect(btnDefault, &QPushButton::clicked, this, &TfmIVGSetup::btnDefaultClick);
}

void TfmIVGSetup::btnSaveClick()
{
    EnsureBuilt();
    // Limits the wrong way round would leave the intervalogram without a scale.
    if (!(edtMin->value() < edtMax->value())) {
        ShowMessage(MsgKind::Warning, QString(),
                    GetLangText(QStringLiteral("IVGSetup.msgMinMax"),
                                QStringLiteral("Минимальное значение должно быть меньше "
                                               "максимального.")),
                    mbOK, this);
        edtMin->setFocus();
        return;
    }
    done(mrOk);
}

void TfmIVGSetup::btnDefaultClick()
{
    EnsureBuilt();
    edtMin->setValue(300);
    edtMax->setValue(1400);
}

void TfmIVGSetup::reject()
{
    done(mrCancel);
}

} // namespace pulvex
