#pragma once
// The hour-glass for the duration of a long step of a window; the
// previous cursor comes back however the step ends.
#include <QApplication>

namespace pulvex {

class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

} // namespace pulvex
