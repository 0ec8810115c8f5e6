// The yardstick of the start-up bench: the least a Qt Widgets program does to put a
// window on screen. With --text the window shows one line of text, so the system's
// fonts are read as by any window that shows text.
#include "ShownClock.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include <cstring>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    if (argc > 1 && std::strcmp(argv[1], "--text") == 0)
        (new QVBoxLayout(&window))->addWidget(new QLabel(QStringLiteral("Участники")));
    window.resize(800, 600);
    window.show();
    pulvex::bench::ReportShown(&window);
    return 0;
}
