#pragma once
// Ends the test program if the scope does not finish within 20 s: a read that
// waits on a FIFO would otherwise hang the suite instead of failing it.
#include <unistd.h>

namespace pulvex::test {

struct HangGuard {
    HangGuard() { ::alarm(20); }
    ~HangGuard() { ::alarm(0); }
    HangGuard(const HangGuard&) = delete;
    HangGuard& operator=(const HangGuard&) = delete;
};

} // namespace pulvex::test
