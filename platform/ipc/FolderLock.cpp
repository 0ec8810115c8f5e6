#include "platform/ipc/FolderLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace ipc {

TFolderLock::~TFolderLock()
{
    Unlock();
}

TFolderLock::TResult TFolderLock::TryLock(const std::string& folder)
{
    Unlock();
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return TResult::Failed;
    int rc;
    do
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        const bool busy = errno == EWOULDBLOCK;
        ::close(fd);
        return busy ? TResult::HeldElsewhere : TResult::Failed;
    }
    FFd = fd;
    return TResult::Locked;
}

void TFolderLock::Unlock()
{
    if (FFd < 0)
        return;
    ::close(FFd); // closing the only descriptor drops the flock
    FFd = -1;
}

} // namespace ipc
