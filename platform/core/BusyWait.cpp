#include "platform/core/BusyWait.h"

#include "platform/core/InputDropper.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <QThread>

#include <memory>

namespace pulvex {

namespace {

bool OnMainThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// Runs the loop until it is told to quit, with input dropped meanwhile.
void ExecDroppingInput(QEventLoop& loop)
{
    const InputDropper dropper;
    loop.exec();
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
