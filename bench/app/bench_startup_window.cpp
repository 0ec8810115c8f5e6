// The yardstick of the start-up bench: the least a Qt Widgets program does to put a
// window on screen.
#include "ShownClock.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(800, 600);
    window.show();
    pulvex::bench::ReportShown(&window);
    return 0;
}
