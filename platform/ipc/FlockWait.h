#pragma once
// The bounded wait for an exclusive flock that every named lock of ours takes.
namespace ipc {

enum class TLockWait { Acquired, Timeout, Failed };

// Tries at once, then polls until `timeoutMs` has passed: a few quick tries (holders
// keep these locks for microseconds), then short sleeps.
TLockWait WaitForFlock(int fd, int timeoutMs);

} // namespace ipc
