#pragma once
#include <QMainWindow>

namespace pulvex {

// The main window: participant register, seance list and results view.
class TfmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TfmMain(QWidget* parent = nullptr);
};

extern TfmMain* fmMain;

} // namespace pulvex
