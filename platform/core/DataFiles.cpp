#include "platform/core/DataFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace pulvex {
namespace {

std::mutex RootMutex;
QString Root; // clean, absolute, without the final "/"

// Anything bigger is not a file of ours; refusing it keeps a damaged or
// planted file from eating the memory.
constexpr qint64 kMaxReadSize = qint64(1) << 30;
constexpr int kTempTries = 64;

QString SystemText(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

void SetError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

void SetErrno(QString* error, const QString& what, const QString& path, int err)
{
    SetError(error, QStringLiteral("%1 \"%2\": %3").arg(what, path, SystemText(err)));
}

QString CleanAbsolute(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

class Fd {
public:
    explicit Fd(int fd = -1) : FD(fd) {}
    ~Fd()
    {
        if (FD >= 0)
            ::close(FD);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return FD; }
    int release() { return std::exchange(FD, -1); }
    void reset(int fd)
    {
        if (FD >= 0)
            ::close(FD);
        FD = fd;
    }

private:
    int FD;
};

int OpenDirAt(int at, const char* name, bool noFollow)
{
    int fd;
    do
        fd = ::openat(at, name,
                      O_RDONLY | O_DIRECTORY | O_CLOEXEC | (noFollow ? O_NOFOLLOW : 0));
    while (fd < 0 && errno == EINTR);
    return fd;
}

// The folder holding `path`'s last entry, open, and that entry's name. Below
// the private root each folder is opened from its parent without following a
// link; elsewhere the folder is opened by its path.
int OpenParentFolder(const QString& path, QByteArray& name, QString* error, int& err)
{
    err = 0;
    const QString full = CleanAbsolute(path);
    const qsizetype slash = full.lastIndexOf(u'/');
    name = QFile::encodeName(full.mid(slash + 1));
    const QString parent = slash <= 0 ? QStringLiteral("/") : full.left(slash);
    if (name.isEmpty() || name == "." || name == "..") {
        err = EINVAL;
        SetError(error, QStringLiteral("\"%1\" is not a file name").arg(path));
        return -1;
    }
    QString root;
    {
        std::lock_guard lock(RootMutex);
        root = Root;
    }
    const bool below =
        !root.isEmpty() && (parent == root || parent.startsWith(root + u'/'));
    if (!below) {
        const int fd = OpenDirAt(AT_FDCWD, QFile::encodeName(parent).constData(), false);
        if (fd < 0) {
            err = errno;
            SetErrno(error, QStringLiteral("Cannot open folder"), parent, err);
        }
        return fd;
    }
    Fd dir(OpenDirAt(AT_FDCWD, QFile::encodeName(root).constData(), false));
    if (dir.get() < 0) {
        err = errno;
        SetErrno(error, QStringLiteral("Cannot open folder"), root, err);
        return -1;
    }
    QString reached = root;
    const QStringList parts = parent.mid(root.size()).split(u'/', Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        reached += u'/' + part;
        const int next = OpenDirAt(dir.get(), QFile::encodeName(part).constData(), true);
        if (next < 0) {
            err = errno;
            struct stat st;
            if ((err == ELOOP || err == ENOTDIR) &&
                ::fstatat(dir.get(), QFile::encodeName(part).constData(), &st,
                          AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISLNK(st.st_mode))
                SetError(error, QStringLiteral("\"%1\" is a symbolic link").arg(reached));
            else
                SetErrno(error, QStringLiteral("Cannot open folder"), reached, err);
            return -1;
        }
        dir.reset(next);
    }
    return dir.release();
}

bool WriteAll(int fd, const char* data, qint64 size, int& err)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            err = n < 0 ? errno : ENOSPC;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

QByteArray TempName(const QByteArray& name, int attempt)
{
    if (attempt == 0)
        return name + ".saving";
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray t = name + ".saving-";
    for (int i = 0; i < 6; ++i)
        t += letters[QRandomGenerator::global()->bounded(int(sizeof letters) - 1)];
    return t;
}

} // namespace

void SetPrivateRoot(const QString& folder)
{
    std::lock_guard lock(RootMutex);
    Root = folder.isEmpty() ? QString() : CleanAbsolute(folder);
    if (Root == u"/")
        Root.clear();
}

QString PrivateRoot()
{
    std::lock_guard lock(RootMutex);
    return Root;
}

bool WriteWholeFileFrom(const QString& path, const TFileProducer& produce, QString* error,
                       mode_t mode)
{
    QByteArray name;
    int err = 0;
    Fd dir(OpenParentFolder(path, name, error, err));
    if (dir.get() < 0)
        return false;

    struct stat st;
    mode_t rights = mode == kKeepFileMode ? mode_t(0600) : mode;
    if (::fstatat(dir.get(), name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISLNK(st.st_mode)) {
            SetError(error, QStringLiteral("\"%1\" is a symbolic link").arg(path));
            return false;
        }
        if (!S_ISREG(st.st_mode)) {
            SetError(error, QStringLiteral("\"%1\" is not a regular file").arg(path));
            return false;
        }
        if (mode == kKeepFileMode)
            rights = st.st_mode & 0777;
    } else if (errno != ENOENT) {
        SetErrno(error, QStringLiteral("Cannot write file"), path, errno);
        return false;
    }

    // A fresh name that nobody can have prepared: O_EXCL with O_NOFOLLOW never
    // opens an existing entry, a planted link included.
    QByteArray temp;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < kTempTries; ++attempt) {
        temp = TempName(name, attempt);
        do
            fd = ::openat(dir.get(), temp.constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        while (fd < 0 && errno == EINTR);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        SetErrno(error, QStringLiteral("Cannot create file"), path, errno);
        return false;
    }

    bool ok = ::fchmod(fd, rights) == 0 || ((err = errno), false);
    qint64 total = 0;
    QString produceError;
    bool produced = true;
    if (ok) {
        const TFileSink sink = [&](const char* data, qint64 size) {
            if (!ok)
                return false;
            ok = WriteAll(fd, data, size, err);
            total += ok ? size : 0;
            return ok;
        };
        produced = produce(sink, &produceError);
    }
    // Some file systems report a full disk only when the data leaves the cache.
    ok = ok && (::fsync(fd) == 0 || ((err = errno), false));
    if (ok) {
        struct stat written;
        if (::fstat(fd, &written) != 0) {
            err = errno;
            ok = false;
        } else if (written.st_size != total) {
            err = ENOSPC;
            ok = false;
        }
    }
    if (::close(fd) != 0 && ok) {
        err = errno;
        ok = false;
    }
    if (ok && !produced) {
        ::unlinkat(dir.get(), temp.constData(), 0);
        SetError(error, produceError.isEmpty() ? QStringLiteral("Cannot write file \"%1\"").arg(path)
                                               : produceError);
        return false;
    }
    if (ok && ::renameat(dir.get(), temp.constData(), dir.get(), name.constData()) != 0) {
        err = errno;
        ok = false;
    }
    if (!ok) {
        ::unlinkat(dir.get(), temp.constData(), 0);
        SetErrno(error, QStringLiteral("Cannot write file"), path, err);
        return false;
    }
    // The new name should survive a power cut as well; not every file system
    // can sync a folder, and the data itself is already safe.
    ::fsync(dir.get());
    return true;
}

bool WriteWholeFile(const QString& path, const QByteArray& bytes, QString* error, mode_t mode)
{
    return WriteWholeFileFrom(
        path,
        [&bytes](const TFileSink& write, QString*) {
            return write(bytes.constData(), bytes.size());
        },
        error, mode);
}

namespace {

bool ReadRegularFileUpTo(const QString& path, QByteArray& bytes, QString* error, qint64 limit)
{
    bytes.clear();
    int raw;
    do
        raw = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    while (raw < 0 && errno == EINTR);
    if (raw < 0) {
        SetErrno(error, QStringLiteral("Cannot open file"), path, errno);
        return false;
    }
    Fd fd(raw);
    struct stat st;
    if (::fstat(fd.get(), &st) != 0) {
        SetErrno(error, QStringLiteral("Cannot open file"), path, errno);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        SetError(error, QStringLiteral("\"%1\" is not a regular file").arg(path));
        return false;
    }
    if (st.st_size > limit) {
        SetError(error, QStringLiteral("\"%1\" is too large").arg(path));
        return false;
    }
    QByteArray out;
    out.reserve(qsizetype(st.st_size));
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            SetErrno(error, QStringLiteral("Cannot read file"), path, errno);
            return false;
        }
        if (n == 0)
            break;
        // A file growing while it is read is cut at the limit.
        if (out.size() + n > limit) {
            SetError(error, QStringLiteral("\"%1\" is too large").arg(path));
            return false;
        }
        out.append(buf, n);
    }
    bytes = std::move(out);
    return true;
}

} // namespace

bool ReadRegularFile(const QString& path, QByteArray& bytes, QString* error)
{
    return ReadRegularFileUpTo(path, bytes, error, kMaxReadSize);
}

bool ReadSettingsFile(const QString& path, QByteArray& bytes, QString* error)
{
    return ReadRegularFileUpTo(path, bytes, error, kMaxSettingsFileSize);
}

int OpenFileForWriting(const QString& path, QString* error)
{
    int raw;
    do
        raw = ::open(QFile::encodeName(path).constData(),
                     O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    while (raw < 0 && errno == EINTR);
    if (raw < 0) {
        if (errno == ELOOP)
            SetError(error, QStringLiteral("\"%1\" is a symbolic link").arg(path));
        else
            SetErrno(error, QStringLiteral("Cannot create file"), path, errno);
        return -1;
    }
    Fd fd(raw);
    struct stat st;
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        SetError(error, QStringLiteral("\"%1\" is not a regular file").arg(path));
        return -1;
    }
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
        SetErrno(error, QStringLiteral("Cannot create file"), path, errno);
        return -1;
    }
    return fd.release();
}

int MakePrivateFolder(const QString& path)
{
    QString p = path;
    while (p.size() > 1 && p.endsWith(u'/'))
        p.chop(1);
    QByteArray name;
    int err = 0;
    Fd dir(OpenParentFolder(p, name, nullptr, err));
    if (dir.get() < 0)
        return err;
    if (::mkdirat(dir.get(), name.constData(), 0700) != 0)
        return errno;
    // The umask may have taken the owner's own rights; set them outright.
    Fd made(OpenDirAt(dir.get(), name.constData(), true));
    if (made.get() < 0 || ::fchmod(made.get(), 0700) != 0)
        return errno;
    return 0;
}

bool MakeFolderPrivate(const QString& path)
{
    Fd dir(OpenDirAt(AT_FDCWD, QFile::encodeName(CleanAbsolute(path)).constData(), true));
    struct stat st;
    if (dir.get() < 0 || ::fstat(dir.get(), &st) != 0 || st.st_uid != ::geteuid())
        return false;
    if ((st.st_mode & 0077) == 0 && (st.st_mode & 0700) == 0700)
        return true;
    return ::fchmod(dir.get(), 0700) == 0;
}

} // namespace pulvex
