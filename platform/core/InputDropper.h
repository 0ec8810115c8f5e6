#pragma once
// A long wait that runs its own event loop (7-Zip packing a day's seance, a
// web post, a day's signal written out) keeps the windows painting and the timers
// firing, but what the user does to the windows that were open when it began is
// dropped, not held back and delivered once the wait ends: a click on "Send" during
// a send must not send again behind the user's back. A window or box opened during
// the wait (an error box raised by a timer) takes its input as usual, and the
// program's own requests (close(), done()) always pass. The wait cursor shows
// meanwhile.
#include <QObject>
#include <QPointer>
#include <QWindow>

#include <vector>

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
    bool WasOpen(const QObject* window) const;

    std::vector<QPointer<QWindow>> FOpen; // shown when the wait began
    // Pressed before the wait began, their release not yet seen.
    Qt::MouseButtons FHeld;
    bool FInstalled = false;
    bool FCursor = false;
};

} // namespace pulvex
