#pragma once
// The box shown between training sessions; it counts down and closes itself
// after five seconds. It is shown without a nested event loop, so the training
// window's own timer keeps running (and does nothing while IsVisible). Built when
// first needed.
#include "platform/gui/BuiltOnFirstNeed.h"
#include "sessions/TrainingPorts.h"

#include <QDialog>
#include <QTimer>

class QLabel;
class QPushButton;

namespace pulvex {

class TfmSesMessage : public TBuiltOnFirstNeed<QDialog>, public ISessionMessage {
    Q_OBJECT
public:
    explicit TfmSesMessage(QWidget* parent = nullptr);

    // Shows the box modal to the whole program and returns at once.
    void ShowMessage() override;
    bool IsVisible() const override { return m_isVisible; }
    // One countdown step (Timer1's tick): tag - 1 shown, or the box closes at 0.
    void CountdownStep();
    int Tag() const { return m_tag; }

    QString fmtMsg;
    // Null until the window is built.
    QLabel* L1 = nullptr;
    QLabel* L2 = nullptr;
    QPushButton* sButton1 = nullptr;
    QTimer Timer1;

protected:
    void Build() override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    bool m_isVisible = false;
    int m_tag = 0;
};

extern TfmSesMessage* fmSesMessage;

} // namespace pulvex
