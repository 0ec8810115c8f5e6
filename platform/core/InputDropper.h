#pragma once
// A long wait that runs its own event loop (7-Zip packing a day's seance, a
// web post) keeps the windows painting and the timers firing, but clicks, keys
// and close requests that arrive meanwhile are dropped, not held back and
// delivered once the wait ends: a click on "Send" during a send must not send
// again behind the user's back.
#include <QObject>

namespace pulvex {

class InputDropper : public QObject {
public:
    // Filters the application's events while it lives. Made off the
    // application's thread, or without an application, it does nothing: no
    // input reaches that thread anyway.
    InputDropper();
    ~InputDropper() override;
    InputDropper(const InputDropper&) = delete;
    InputDropper& operator=(const InputDropper&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool FInstalled = false;
};

} // namespace pulvex
