#pragma once
// A window for participant data pasted as Name=Value lines; built when first needed.
#include "platform/gui/BuiltOnFirstNeed.h"

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

namespace pulvex {

class TfmTextInput : public TBuiltOnFirstNeed<QDialog> {
    Q_OBJECT
public:
    explicit TfmTextInput(QWidget* parent = nullptr);
    void sButton3Click();

    // Null until the window is built.
    QPlainTextEdit* sMemo1 = nullptr;
    QPushButton *sButton1 = nullptr, *sButton2 = nullptr, *sButton3 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void Build() override;
};

extern TfmTextInput* fmTextInput;

} // namespace pulvex
