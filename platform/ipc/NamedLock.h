#pragma once
// A named mutex shared by the processes of one user: an flock on a lock file named after
// it, in a folder only that user can enter. The kernel drops the lock when its holder
// dies, so an abandoned lock never blocks anyone; waits are bounded. flock belongs to the
// open file, so two TNamedLock objects of one process exclude each other just as two
// processes do.

#include "platform/ipc/FlockWait.h"

#include <string>
#include <string_view>

namespace ipc {

class TNamedLock {
public:
    using TWaitResult = TLockWait;

    explicit TNamedLock(std::string name);
    ~TNamedLock();
    TNamedLock(const TNamedLock&) = delete;
    TNamedLock& operator=(const TNamedLock&) = delete;

    // Opens (creating when needed) the lock file; false when it cannot be opened, or when
    // what bears its name is a link or not a regular file.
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

// The user's runtime folder: XDG_RUNTIME_DIR when it is a folder of the user's own that
// nobody else may enter, else /tmp/qorvel3-<uid>, made 0700. Empty when neither will do.
std::string UserRuntimeFolder();
// Folder of the lock files: the user's runtime folder unless a test points it elsewhere;
// an empty text brings the runtime folder back.
void SetNamedLockFolder(std::string folder);
// Frees the folder's text; only a library's unload hook, as its very last step.
void ReleaseNamedLockFolder();
std::string NamedLockPath(std::string_view name);

} // namespace ipc
