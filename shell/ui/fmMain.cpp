#include "shell/ui/fmMain.h"

#include <QApplication>

namespace pulvex {

TfmMain* fmMain = nullptr;

TfmMain::TfmMain(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("fmMain"));
    setWindowTitle(QApplication::applicationDisplayName());
    resize(1100, 720);
}

} // namespace pulvex
