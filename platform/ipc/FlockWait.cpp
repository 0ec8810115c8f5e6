#include "platform/ipc/FlockWait.h"

#include <cerrno>
#include <chrono>
#include <sys/file.h>
#include <thread>

namespace ipc {

TLockWait WaitForFlock(int fd, int timeoutMs)
{
    if (fd < 0)
        return TLockWait::Failed;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (int attempt = 0;; ++attempt) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return TLockWait::Acquired;
        if (errno != EWOULDBLOCK && errno != EINTR)
            return TLockWait::Failed;
        if (std::chrono::steady_clock::now() >= deadline)
            return TLockWait::Timeout;
        if (attempt < 20)
            std::this_thread::yield();
        else
            std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
}

} // namespace ipc
