#include "platform/core/BusyWait.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QProcess>
#include <QThread>

#include <memory>

namespace pulvex {

namespace {

class InputDropper : public QObject {
protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::Close:
            return true;
        default:
            return false;
        }
    }
};

bool OnMainThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// Runs the loop until it is told to quit, with input dropped meanwhile.
void ExecDroppingInput(QEventLoop& loop)
{
    InputDropper dropper;
    QCoreApplication::instance()->installEventFilter(&dropper);
    loop.exec();
    QCoreApplication::instance()->removeEventFilter(&dropper);
}

} // namespace

void WaitForProcess(QProcess& p)
{
    if (!OnMainThread()) {
        p.waitForFinished(-1);
        return;
    }
    QEventLoop loop;
    QObject::connect(&p, &QProcess::finished, &loop, &QEventLoop::quit);
    if (p.state() != QProcess::NotRunning)
        ExecDroppingInput(loop);
}

void RunWhileDroppingInput(const std::function<void()>& work)
{
    if (!OnMainThread()) {
        work();
        return;
    }
    const std::unique_ptr<QThread> thread(QThread::create(work));
    QEventLoop loop;
    // Queued to this thread: the quit waits for the loop even when work is over at once.
    QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit,
                     Qt::QueuedConnection);
    thread->start();
    ExecDroppingInput(loop);
    thread->wait();
}

} // namespace pulvex
