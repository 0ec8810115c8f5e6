// A long job on the main thread: the event loop runs meanwhile (timers, painting),
// what the program sends itself still arrives, and what the job throws reaches the
// caller. What the user's input meets is tested with windows, under tests/platform/gui.
#include "platform/core/BusyWait.h"

#include "common/CoreApplication.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

using namespace pulvex;

TEST(BusyWait, TheLoopRunsWhileWorkRunsAndTheProgramsOwnEventsArrive)
{
    test::CoreApplication app;
    struct Receiver : QObject {
        int keys = 0, closes = 0, others = 0;
        bool event(QEvent* e) override
        {
            if (e->type() == QEvent::KeyPress)
                ++keys;
            else if (e->type() == QEvent::Close)
                ++closes;
            else if (e->type() == QEvent::User)
                ++others;
            return QObject::event(e);
        }
    } receiver;
    // The work waits for the timer, which only a running event loop fires (for at most 5 s).
    std::atomic<bool> timerRan = false;
    QTimer::singleShot(0, [&] {
        QEvent key(QEvent::KeyPress), close(QEvent::Close), other(QEvent::User);
        QCoreApplication::sendEvent(&receiver, &key);
        QCoreApplication::sendEvent(&receiver, &close);
        QCoreApplication::sendEvent(&receiver, &other);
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
    EXPECT_EQ(receiver.keys, 1);
    EXPECT_EQ(receiver.closes, 1);
    EXPECT_EQ(receiver.others, 1);
}

TEST(BusyWait, WhatTheWorkThrowsReachesTheCaller)
{
    test::CoreApplication app;
    for (const bool mainThread : {true, false}) {
        SCOPED_TRACE(mainThread ? "main thread" : "other thread");
        std::string caught;
        const auto call = [&] {
            try {
                RunWhileDroppingInput([] { throw std::runtime_error("disk gone"); });
            } catch (const std::runtime_error& e) {
                caught = e.what();
            }
        };
        if (mainThread)
            call();
        else
            std::thread(call).join();
        EXPECT_EQ(caught, "disk gone");
    }
}
