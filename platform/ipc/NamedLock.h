#pragma once
// A system-wide named mutex: an flock on a lock file named after it. The kernel drops the
// lock when its holder dies, so an abandoned lock never blocks anyone; waits are bounded.
// flock belongs to the open file, so two TNamedLock objects of one process exclude each
// other just as two processes do.

#include <string>
#include <string_view>

namespace ipc {

class TNamedLock {
public:
    enum class TWaitResult { Acquired, Timeout, Failed };

    explicit TNamedLock(std::string name);
    ~TNamedLock();
    TNamedLock(const TNamedLock&) = delete;
    TNamedLock& operator=(const TNamedLock&) = delete;

    // Opens (creating when needed) the lock file; false when it cannot be opened.
    bool Create();
    bool IsCreated() const { return FFd >= 0; }
    TWaitResult Wait(int timeoutMs);
    void Release();
    void Close();

private:
    std::string FName;
    int FFd = -1;
    bool FHeld = false;
};

// Folder of the lock files: "/tmp" unless a test points it elsewhere.
void SetNamedLockFolder(std::string folder);
// Frees the folder's text; only a library's unload hook, as its very last step.
void ReleaseNamedLockFolder();
std::string NamedLockPath(std::string_view name);

} // namespace ipc
