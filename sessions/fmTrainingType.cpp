/*
 * A modal chooser of the seance type. The window frame is set at construction, and Build creates
 * the buttons when the dialog is first needed. Each button stores its code in ExitCode and accepts
 * the dialog. Execute resets ExitCode to 0 first, so closing the window without pressing a button
 * returns 0.
 */
#include "sessions/fmTrainingType.h"

#include "shell/lang/LangTables.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace pulvex {

TfmTrainingType* fmTrainingType = nullptr;

TfmTrainingType::TfmTrainingType(QWidget* parent) : TBuiltOnFirstNeed<QDialog>(parent)
{
    setWindowTitle(GetLangText("ttf.caption", "Тип обследования"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setMinimumWidth(380);
}

void TfmTrainingType::Build()
{
    auto* lay = new QVBoxLayout(this);
    lay->setSpacing(10);
    lay->setContentsMargins(18, 18, 18, 18);
    auto make = [this, lay](const QString& text, int code) {
        auto* b = new QPushButton(text, this);
        b->setMinimumHeight(44);
        // With autoDefault off, a focused button does not become the dialog's default button.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this, code] {
            ExitCode = code;
            accept();
        });
        lay->addWidget(b);
        return b;
    };
    sButton1 = make(GetLangText("ttf.btn1", "Начать сессию МОНИТОРИНГА"), 1);
    sButton2 = make(GetLangText("ttf.btn2", "Начать сеанс БИОУПРАВЛЕНИЯ"), 2);
    // The names do not follow the codes: sButton4 carries code 3, and sButton3 is the cancel
    // button with code 0.
    sButton4 = make(GetLangText("ttf.btn3", "Начать сеанс ИГРОВОГО БИОУПРАВЛЕНИЯ"), 3);
    lay->addSpacing(8);
    sButton3 = make(GetLangText("ttf.btn4", "Отменить"), 0);
}

int TfmTrainingType::Execute()
{
    ExitCode = 0;
    exec();
    return ExitCode;
}

} // namespace pulvex
