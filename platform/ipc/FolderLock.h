#pragma once
// An exclusive lock on a folder: flock on the folder itself, so no lock file is left
// behind and the kernel drops the lock when its holder ends, however it ends.

#include <string>

namespace ipc {

class TFolderLock {
public:
    enum class TResult { Locked, HeldElsewhere, Failed };

    TFolderLock() = default;
    ~TFolderLock();
    TFolderLock(const TFolderLock&) = delete;
    TFolderLock& operator=(const TFolderLock&) = delete;

    // Never waits. HeldElsewhere: another open of the folder holds it (another
    // process, or another TFolderLock of this one); Failed: the folder cannot be opened.
    TResult TryLock(const std::string& folder);
    void Unlock();
    bool IsLocked() const { return FFd >= 0; }

private:
    int FFd = -1;
};

} // namespace ipc
