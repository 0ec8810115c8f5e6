#pragma once
// The participant search: a small window beside the main window that focuses
// the first participant whose name begins with the typed text.
#include <QWidget>

class QLineEdit;

namespace pulvex {

class TfmMain;

class TfmFind : public QWidget {
    Q_OBJECT
public:
    explicit TfmFind(TfmMain* main);
    void sEdit1Change();

    QLineEdit* sEdit1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    TfmMain* FMain;
};

extern TfmFind* fmFind;

} // namespace pulvex
