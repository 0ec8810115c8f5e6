// A long job on the main thread: the event loop runs meanwhile (timers, painting) and input
// that arrives is dropped rather than delivered once the job is done.
#include "platform/core/BusyWait.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace pulvex;

TEST(BusyWait, TheLoopRunsWhileWorkRunsAndInputIsDropped)
{
    int argc = 1;
    char name[] = "test_busy_wait";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);

    struct Receiver : QObject {
        int keys = 0, clicks = 0, others = 0;
        bool event(QEvent* e) override
        {
            if (e->type() == QEvent::KeyPress)
                ++keys;
            else if (e->type() == QEvent::MouseButtonPress)
                ++clicks;
            else if (e->type() == QEvent::User)
                ++others;
            return QObject::event(e);
        }
    } receiver;
    // The work waits for the timer, which only a running event loop fires (for at most 5 s).
    std::atomic<bool> timerRan = false;
    QTimer::singleShot(0, [&] {
        QEvent key(QEvent::KeyPress), click(QEvent::MouseButtonPress), other(QEvent::User);
        QCoreApplication::sendEvent(&receiver, &key);
        QCoreApplication::sendEvent(&receiver, &click);
        QCoreApplication::sendEvent(&receiver, &other);
        QCoreApplication::postEvent(&receiver, new QEvent(QEvent::KeyPress));
        timerRan = true;
    });
    bool workRan = false;
    RunWhileDroppingInput([&] {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!timerRan && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        workRan = true;
    });
    EXPECT_TRUE(workRan);
    EXPECT_TRUE(timerRan) << "the event loop stood still while the work ran";
    QCoreApplication::processEvents();
    EXPECT_EQ(receiver.keys, 0);
    EXPECT_EQ(receiver.clicks, 0);
    EXPECT_EQ(receiver.others, 1) << "other events pass";
    // Afterwards input is delivered again.
    QEvent key(QEvent::KeyPress);
    QCoreApplication::sendEvent(&receiver, &key);
    EXPECT_EQ(receiver.keys, 1);
}
