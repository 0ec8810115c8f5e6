#pragma once
// The monitoring-length dialog: one "mm:ss" edit. Built when first needed.
#include "platform/gui/BuiltOnFirstNeed.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace pulvex {

// The edit's first text; the main window copies the option "DefSesTime" here
// before this dialog is created.
extern QString DefaultMonitoringDuration;

class TfmSesDurationMon : public TBuiltOnFirstNeed<QDialog> {
    Q_OBJECT
public:
    explicit TfmSesDurationMon(QWidget* parent = nullptr);
    // True when the user continued; then Time holds the length as "mm:ss", never
    // "00:00": Continue stays disabled for a zero length.
    bool Execute(QString& Time);

    // Null until the window is built.
    QLineEdit* SESessionDuration = nullptr;
    QLabel* sLabel1 = nullptr;
    QPushButton* sButton1 = nullptr;
    QPushButton* sButton2 = nullptr;

protected:
    void Build() override;

private:
    void SESessionDurationChange();
    QString EditText() const;
    bool IsZeroLength() const;

    // The default length as it was when the window was made.
    QString m_initialLength;
};

extern TfmSesDurationMon* fmSesDurationMon;

} // namespace pulvex
