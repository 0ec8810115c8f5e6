#pragma once
// The warning about suspicious RR intervals, shown when the user leaves the
// signal tab: back to editing, or accept the session as it is. Built when first needed.
#include "platform/gui/BuiltOnFirstNeed.h"

#include <QDialog>

class QLabel;
class QPushButton;

namespace pulvex {

class TfmSessionInvalidRR : public TBuiltOnFirstNeed<QDialog> {
    Q_OBJECT
public:
    explicit TfmSessionInvalidRR(QWidget* parent = nullptr);

    // Null until the window is built.
    QLabel* sLabel1 = nullptr;       // the message, word-wrapped
    QPushButton* sButton1 = nullptr; // back to editing: mrOk
    QPushButton* sButton2 = nullptr; // accept as is: mrYes

    // The caller's layout: the buttons stacked below the text, 16 pixels apart,
    // and the client height 16 pixels below the second.
    void Prepare(const QString& caption, const QString& text, const QString& button1,
                 const QString& button2);

    void reject() override;

protected:
    void Build() override;
};

extern TfmSessionInvalidRR* fmSessionInvalidRR;

} // namespace pulvex
