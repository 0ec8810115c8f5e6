// Rundale, the stand-in game: a small program that speaks the game link the way a
// real biofeedback game would (see README.md beside it).
#include "games/RundaleLink.h"
#include "games/RundaleScript.h"
#include "games/RundaleWindow.h"

#include <QApplication>
#include <QFile>

#include <cstdlib>
#include <memory>

int main(int argc, char** argv)
{
    const char* script = std::getenv("RUNDALE_SCRIPT");
    const char* log = std::getenv("RUNDALE_LOG");
    const QString logFile = log ? QString::fromLocal8Bit(log) : QString();
    if (script && *script) {
        QCoreApplication app(argc, argv);
        QFile f(QString::fromLocal8Bit(script));
        if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
            return 5;
        const QStringList commands = QString::fromUtf8(f.readAll()).split(u'\n');
        rundale::TRundaleLink link;
        link.Open(logFile);
        rundale::TRundaleScript run(link, commands);
        run.Start();
        return app.exec();
    }
    QApplication app(argc, argv);
    rundale::TRundaleLink link;
    link.Open(logFile);
    rundale::TRundaleWindow window(link);
    window.resize(560, 420);
    window.show();
    return app.exec();
}
