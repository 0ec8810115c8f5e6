#include "platform/ipc/NamedLock.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace ipc {

namespace {

std::mutex FolderLock;

// The folder a test chose; empty: the user's runtime folder.
std::string*& FolderSlot()
{
    static auto* folder = new std::string;
    return folder;
}

// The folder itself, never a link to one, owned by this user and closed to everyone
// else; -1 otherwise. With `tighten` a folder of ours that others may enter is closed.
int OpenPrivateFolder(const std::string& path, bool tighten)
{
    if (path.empty())
        return -1;
    int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
    if (ok && (st.st_mode & 077) != 0)
        ok = tighten && ::fchmod(fd, 0700) == 0;
    if (!ok) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool IsPrivateFolder(const std::string& path, bool tighten)
{
    int fd = OpenPrivateFolder(path, tighten);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

std::string LockFolder()
{
    {
        std::lock_guard lock(FolderLock);
        if (FolderSlot() && !FolderSlot()->empty())
            return *FolderSlot();
    }
    return UserRuntimeFolder();
}

} // namespace

std::string UserRuntimeFolder()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/' && IsPrivateFolder(runtime, false))
        return runtime;
    // Someone else may have made this name first: it is then not ours and is refused.
    std::string own = "/tmp/qorvel3-" + std::to_string(::geteuid());
    if (::mkdir(own.c_str(), 0700) != 0 && errno != EEXIST)
        return {};
    return IsPrivateFolder(own, true) ? own : std::string();
}

void ReleaseNamedLockFolder()
{
    std::lock_guard lock(FolderLock);
    delete FolderSlot();
    FolderSlot() = nullptr;
}

void SetNamedLockFolder(std::string folder)
{
    std::lock_guard lock(FolderLock);
    if (FolderSlot())
        *FolderSlot() = std::move(folder);
}

std::string NamedLockPath(std::string_view name)
{
    return LockFolder() + "/" + std::string(name) + ".lock";
}

TNamedLock::TNamedLock(std::string name) : FName(std::move(name)) {}

TNamedLock::~TNamedLock()
{
    Close();
}

bool TNamedLock::Create()
{
    if (FFd >= 0)
        return true;
    int folder = OpenPrivateFolder(LockFolder(), false);
    if (folder < 0)
        return false;
    // A link is never followed, and a FIFO put in the lock's place neither blocks the open
    // (non-blocking) nor is kept (not a regular file). Read-only is enough for flock.
    const std::string file = FName + ".lock";
    int fd = ::openat(folder, file.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                      0600);
    ::close(folder);
    if (fd < 0)
        return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    FFd = fd;
    return true;
}

TNamedLock::TWaitResult TNamedLock::Wait(int timeoutMs)
{
    const TWaitResult r = WaitForFlock(FFd, timeoutMs);
    if (r == TWaitResult::Acquired)
        FHeld = true;
    return r;
}

void TNamedLock::Release()
{
    if (FFd >= 0 && FHeld)
        ::flock(FFd, LOCK_UN);
    FHeld = false;
}

void TNamedLock::Close()
{
    Release();
    if (FFd >= 0)
        ::close(FFd);
    FFd = -1;
}

} // namespace ipc
