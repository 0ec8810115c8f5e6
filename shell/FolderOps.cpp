#include "shell/FolderOps.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pulvex {
namespace {

QByteArray NativePath(const QString& path)
{
    QString p = path;
    while (p.size() > 1 && p.endsWith(u'/'))
        p.chop(1);
    return QFile::encodeName(p);
}

// Empties the directory open as dirFd (which this call closes).
bool RemoveEntries(int dirFd)
{
    DIR* dir = ::fdopendir(dirFd);
    if (!dir) {
        ::close(dirFd);
        return false;
    }
    bool ok = true;
    while (ok) {
        errno = 0;
        const dirent* e = ::readdir(dir);
        if (!e) {
            ok = errno == 0;
            break;
        }
        const char* name = e->d_name;
        if ((name[0] == '.' && name[1] == '\0') ||
            (name[0] == '.' && name[1] == '.' && name[2] == '\0'))
            continue;
        struct stat st;
        if (::fstatat(dirfd(dir), name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            ok = false;
        } else if (S_ISDIR(st.st_mode)) {
            const int sub =
                ::openat(dirfd(dir), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            ok = sub >= 0 && RemoveEntries(sub) && ::unlinkat(dirfd(dir), name, AT_REMOVEDIR) == 0;
        } else {
            ok = ::unlinkat(dirfd(dir), name, 0) == 0;
        }
    }
    ::closedir(dir);
    return ok;
}

} // namespace

bool MoveFolderNoReplace(const QString& from, const QString& to)
{
    const QByteArray a = NativePath(from);
    const QByteArray b = NativePath(to);
    if (a == b) {
        struct stat st;
        return ::lstat(a.constData(), &st) == 0;
    }
    if (::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // File systems without the no-replace flag: rename() would silently replace
    // an empty folder, so look first.
    struct stat st;
    if (::lstat(b.constData(), &st) == 0 || errno != ENOENT)
        return false;
    return ::rename(a.constData(), b.constData()) == 0;
}

bool RemoveFolderTree(const QString& path)
{
    const QByteArray p = NativePath(path);
    struct stat st;
    if (::lstat(p.constData(), &st) != 0)
        return errno == ENOENT;
    if (!S_ISDIR(st.st_mode))
        return ::unlink(p.constData()) == 0;
    const int fd = ::open(p.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 || !RemoveEntries(fd))
        return false;
    return ::rmdir(p.constData()) == 0;
}

} // namespace pulvex
