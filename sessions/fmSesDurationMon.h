#pragma once
// The monitoring-length dialog: one "mm:ss" edit.
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace pulvex {

// The edit's first text; the main window copies the option "DefSesTime" here
// before this dialog is created.
extern QString DefaultMonitoringDuration;

class TfmSesDurationMon : public QDialog {
    Q_OBJECT
public:
    explicit TfmSesDurationMon(QWidget* parent = nullptr);
    // True when the user continued; then Time holds the length as "mm:ss", never
    // "00:00": Continue stays disabled for a zero length.
    bool Execute(QString& Time);

    QLineEdit* SESessionDuration;
    QLabel* sLabel1;
    QPushButton* sButton1;
    QPushButton* sButton2;

private:
    void SESessionDurationChange();
    QString EditText() const;
    bool IsZeroLength() const;
};

extern TfmSesDurationMon* fmSesDurationMon;

} // namespace pulvex
