#include "platform/ipc/SharedMemory.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ipc {

namespace {

constexpr std::size_t kMaxNameLength = 250;

// Opens the object, creating it only when it does not exist yet; -1 on failure or when
// what bears the name is not a plain object of this user.
int OpenObject(const std::string& full, bool& created)
{
    created = false;
    int fd = ::shm_open(full.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
        created = true;
    } else {
        if (errno != EEXIST)
            return -1;
        fd = ::shm_open(full.c_str(), O_RDWR | O_CLOEXEC, 0600);
        if (fd < 0)
            return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

std::string SharedObjectName(std::string_view name)
{
    std::string space;
    const char* env = std::getenv("BFB_NAMESPACE");
    if (env && env[0] != 0)
        space = env;
    else
        space = std::to_string(::geteuid());
    if (space.find('/') != std::string::npos || name.find('/') != std::string_view::npos)
        return {};
    std::string full = "/" + std::string(name) + "." + space;
    if (full.size() > kMaxNameLength)
        return {};
    return full;
}

// ---- memory ----

TSharedMemory::~TSharedMemory()
{
    Close();
}

bool TSharedMemory::OpenOrCreate(std::string_view name, std::size_t createSize)
{
    Close();
    const std::string full = SharedObjectName(name);
    if (full.empty() || createSize == 0)
        return false;
    bool created = false;
    int fd = OpenObject(full, created);
    if (fd < 0)
        return false;
    if (created && ::ftruncate(fd, off_t(createSize)) != 0) {
        ::close(fd);
        ::shm_unlink(full.c_str());
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_size <= 0) {
        ::close(fd);
        return false;
    }
    void* p = ::mmap(nullptr, std::size_t(st.st_size), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (p == MAP_FAILED) {
        ::close(fd);
        return false;
    }
    FFd = fd;
    FName = full;
    FData = static_cast<std::uint8_t*>(p);
    FMapped = std::size_t(st.st_size);
    FCreated = created;
    return true;
}

void TSharedMemory::Close()
{
    if (FData)
        ::munmap(FData, FMapped);
    FData = nullptr;
    FMapped = 0;
    if (FFd >= 0)
        ::close(FFd);
    FFd = -1;
    FName.clear();
    FCreated = false;
}

void TSharedMemory::Unlink()
{
    if (!FName.empty())
        ::shm_unlink(FName.c_str());
}

std::size_t TSharedMemory::ObjectSize() const
{
    struct stat st {};
    if (FFd < 0 || ::fstat(FFd, &st) != 0 || st.st_size < 0)
        return 0;
    return std::size_t(st.st_size);
}

// ---- lock ----

TSharedLock::~TSharedLock()
{
    Close();
}

bool TSharedLock::OpenOrCreate(std::string_view name)
{
    Close();
    const std::string full = SharedObjectName(name);
    if (full.empty())
        return false;
    bool created = false;
    FFd = OpenObject(full, created);
    if (FFd >= 0)
        FName = full;
    return FFd >= 0;
}

TSharedLock::TWaitResult TSharedLock::Wait(int timeoutMs)
{
    const TWaitResult r = WaitForFlock(FFd, timeoutMs);
    if (r == TWaitResult::Acquired)
        FHeld = true;
    return r;
}

bool TSharedLock::Release()
{
    if (FFd < 0 || !FHeld)
        return false;
    FHeld = false;
    return ::flock(FFd, LOCK_UN) == 0;
}

void TSharedLock::Unlink()
{
    if (!FName.empty())
        ::shm_unlink(FName.c_str());
}

void TSharedLock::Close()
{
    if (FHeld)
        Release();
    if (FFd >= 0)
        ::close(FFd);
    FFd = -1;
    FName.clear();
}

} // namespace ipc
