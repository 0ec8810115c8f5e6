#include "platform/core/BusyWait.h"

#include "platform/core/InputDropper.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <exception>
#include <thread>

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
    // A plain thread, a flag and a short poll: no Qt object crosses the threads, so the
    // only hand-over is the join, which every checker of threads follows.
    // What the work throws is thrown again here, after the join: on the main
    // thread it reaches the handler that started the job, and the user an error box.
    std::atomic<bool> done = false;
    std::exception_ptr failure;
    std::thread thread([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        done = true;
    });
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done)
            loop.quit();
    });
    poll.start();
    ExecDroppingInput(loop);
    thread.join();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace pulvex
