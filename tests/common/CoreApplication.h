#pragma once
// A QCoreApplication for the span of one test of a headless program, for what
// needs an event loop (timers, socket notifiers).
#include <QCoreApplication>

namespace pulvex::test {

struct CoreApplication {
    int argc = 1;
    char name[8] = "test";
    char* argv[2] = {name, nullptr};
    QCoreApplication app{argc, argv};
};

} // namespace pulvex::test
