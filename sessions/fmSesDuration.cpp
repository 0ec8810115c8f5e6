/*
 * Builds the training-parameters dialog with a level list and a session-length list, and reads
 * both back after a modal run. Execute passes the current list positions to SesDurationTime and
 * SesDurationLevel, so the order in which Build adds the items is what those functions receive.
 */
#include "sessions/fmSesDuration.h"

#include "sessions/DialogButtons.h"
#include "sessions/SesDurationRules.h"
#include "shell/Paths.h"
#include "shell/lang/LangTables.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <tuple>

namespace pulvex {

TfmSesDuration* fmSesDuration = nullptr;

TfmSesDuration::TfmSesDuration(QWidget* parent) : TBuiltOnFirstNeed<QDialog>(parent)
{
    setWindowTitle(GetLangText("ptf.caption", "Параметры тренинга"));
}

void TfmSesDuration::Build()
{
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(18, 18, 18, 18);
    auto* form = new QFormLayout();
    form->setVerticalSpacing(10);
    sLabel3 = new QLabel(GetLangText("ptf.l1", "Сложность тренинга"), this);
    cbLevel = new QComboBox(this);
    cbLevel->addItems(
        {GetLangText("ptf.level1", "Легкий"), GetLangText("ptf.level2", "Стандартный"),
         GetLangText("ptf.level3", "Сложный"), GetLangText("ptf.level4", "Очень сложный")});
    sLabel2 = new QLabel(GetLangText("ptf.l2", "Длительность записи сессии"), this);
    cbTrainingTime = new QComboBox(this);
    cbTrainingTime->addItems({GetLangText("ptf.sd1", "Минимальная (3 минуты)"),
                              GetLangText("ptf.sd2", "Средняя (5 минут)"),
                              GetLangText("ptf.sd3", "Максимальная (7 минут)")});
    // Index 0 is set only here, when the widgets are made; later runs open on whatever was picked
    // last.
    cbLevel->setCurrentIndex(0);
    cbTrainingTime->setCurrentIndex(0);
    form->addRow(sLabel3, cbLevel);
    form->addRow(sLabel2, cbTrainingTime);
    lay->addLayout(form);
    std::tie(sButton1, sButton2) = AddDialogButtons(
        this, lay, GetLangText("ptf.btn1", "Продолжить"), GetLangText("ptf.btn2", "Отменить"));
}

bool TfmSesDuration::Execute(QString& Time, QString& BaseTime, float& Level)
{
    const bool ok = exec() == QDialog::Accepted;
    if (ok) {
        // Time and BaseTime are overwritten only on Continue, both with the same normalized text;
        // after Cancel they keep the caller's values.
        Time = NormalizeMinSecText(SesDurationTime(cbTrainingTime->currentIndex()));
        BaseTime = Time;
    }
    // The level is read from the list's current position even after Cancel.
    Level = SesDurationLevel(cbLevel->currentIndex());
    return ok;
}

} // namespace pulvex
