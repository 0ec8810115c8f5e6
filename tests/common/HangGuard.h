#pragma once
// Ends the test program if the scope does not finish within 20 s (or the
// seconds given): a read that waits on a FIFO would otherwise hang the suite
// instead of failing it.
#include <unistd.h>

namespace pulvex::test {

struct HangGuard {
    explicit HangGuard(unsigned seconds = 20) { ::alarm(seconds); }
    ~HangGuard() { ::alarm(0); }
    HangGuard(const HangGuard&) = delete;
    HangGuard& operator=(const HangGuard&) = delete;
};

} // namespace pulvex::test
