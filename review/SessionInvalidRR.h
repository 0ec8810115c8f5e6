#pragma once
// The warning about suspicious RR intervals, shown when the user leaves the
// signal tab: back to editing, or accept the session as it is.
#include <QDialog>

class QLabel;
class QPushButton;

namespace pulvex {

class TfmSessionInvalidRR : public QDialog {
    Q_OBJECT
public:
    explicit TfmSessionInvalidRR(QWidget* parent = nullptr);

    QLabel* sLabel1;       // the message, word-wrapped
    QPushButton* sButton1; // back to editing: mrOk
    QPushButton* sButton2; // accept as is: mrYes

    // The caller's layout: the buttons stacked below the text, 16 pixels apart,
    // and the client height 16 pixels below the second.
    void Prepare(const QString& caption, const QString& text, const QString& button1,
                 const QString& button2);

    void reject() override;
};

extern TfmSessionInvalidRR* fmSessionInvalidRR;

} // namespace pulvex
