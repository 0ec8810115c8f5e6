#pragma once
// A window for participant data pasted as Name=Value lines.
#include <QDialog>

class QPlainTextEdit;
class QPushButton;

namespace pulvex {

class TfmTextInput : public QDialog {
    Q_OBJECT
public:
    explicit TfmTextInput(QWidget* parent = nullptr);
    void sButton3Click();

    QPlainTextEdit* sMemo1;
    QPushButton *sButton1, *sButton2, *sButton3;

protected:
    void showEvent(QShowEvent* event) override;
};

extern TfmTextInput* fmTextInput;

} // namespace pulvex
