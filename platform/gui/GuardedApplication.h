#pragma once
#include <QApplication>

namespace pulvex {

// An exception escaping an event handler shows the standard error box and the
// program goes on, as the original's class library did.
class GuardedApplication : public QApplication {
public:
    GuardedApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace pulvex
