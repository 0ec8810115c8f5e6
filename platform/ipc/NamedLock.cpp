#include "platform/ipc/NamedLock.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace ipc {

namespace {

std::mutex FolderLock;

std::string*& FolderSlot()
{
    static auto* folder = new std::string("/tmp");
    return folder;
}

std::string& Folder()
{
    return *FolderSlot();
}

} // namespace

void ReleaseNamedLockFolder()
{
    std::lock_guard lock(FolderLock);
    delete FolderSlot();
    FolderSlot() = nullptr;
}

void SetNamedLockFolder(std::string folder)
{
    std::lock_guard lock(FolderLock);
    Folder() = std::move(folder);
}

std::string NamedLockPath(std::string_view name)
{
    std::lock_guard lock(FolderLock);
    return Folder() + "/" + std::string(name) + ".lock";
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
    std::string path = NamedLockPath(FName);
    // Read-only is enough for flock, and lets users other than the file's creator share it;
    // opening an existing file without O_CREAT also passes the sticky-folder protection.
    FFd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (FFd < 0 && errno == ENOENT) {
        FFd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (FFd >= 0)
            ::fchmod(FFd, 0644);
        else if (errno == EEXIST)
            FFd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    }
    return FFd >= 0;
}

TNamedLock::TWaitResult TNamedLock::Wait(int timeoutMs)
{
    if (FFd < 0)
        return TWaitResult::Failed;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (::flock(FFd, LOCK_EX | LOCK_NB) == 0) {
            FHeld = true;
            return TWaitResult::Acquired;
        }
        if (errno != EWOULDBLOCK && errno != EINTR)
            return TWaitResult::Failed;
        if (std::chrono::steady_clock::now() >= deadline)
            return TWaitResult::Timeout;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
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
