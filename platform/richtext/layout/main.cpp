// The program's layout helper, laid beside it: reads and lays out the documents
// TRtfLayoutGuard sends, so that one Qt cannot finish is stopped by killing it.
#include "platform/richtext/RtfLayoutGuard.h"

#include <QGuiApplication>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return pulvex::ServeRtfLayouts();
}
