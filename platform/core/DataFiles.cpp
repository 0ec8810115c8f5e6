#include "platform/core/DataFiles.h"

#include "platform/core/CoreTexts.h"
#include "platform/core/SafeFormat.h"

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

// What went wrong with a path, in the interface's language; the system's own
// reason, when there is one, follows as the system words it.
enum class TFault {
    OpenFolder,
    NotAFileName,
    SymbolicLink,
    NotARegularFile,
    TooLarge,
    CreateFile,
    OpenFile,
    ReadFile,
    WriteFile
};

QString FaultText(TFault fault, const QString& path)
{
    QString pattern;
    switch (fault) {
    case TFault::OpenFolder:
        pattern = core::GetLangText(QStringLiteral("files.openfolder"),
                                    QStringLiteral("Не удалось открыть папку \"%s\""));
        break;
    case TFault::NotAFileName:
        pattern = core::GetLangText(QStringLiteral("files.notname"),
                                    QStringLiteral("\"%s\" не является именем файла"));
        break;
    case TFault::SymbolicLink:
        pattern = core::GetLangText(QStringLiteral("files.symlink"),
                                    QStringLiteral("\"%s\" является символической ссылкой"));
        break;
    case TFault::NotARegularFile:
        pattern = core::GetLangText(QStringLiteral("files.notregular"),
                                    QStringLiteral("\"%s\" не является обычным файлом"));
        break;
    case TFault::TooLarge:
        pattern = core::GetLangText(QStringLiteral("files.toolarge"),
                                    QStringLiteral("Файл \"%s\" слишком велик"));
        break;
    case TFault::CreateFile:
        pattern = core::GetLangText(QStringLiteral("files.create"),
                                    QStringLiteral("Не удалось создать файл \"%s\""));
        break;
    case TFault::OpenFile:
        pattern = core::GetLangText(QStringLiteral("files.open"),
                                    QStringLiteral("Не удалось открыть файл \"%s\""));
        break;
    case TFault::ReadFile:
        pattern = core::GetLangText(QStringLiteral("files.read"),
                                    QStringLiteral("Не удалось прочитать файл \"%s\""));
        break;
    case TFault::WriteFile:
        pattern = core::GetLangText(QStringLiteral("files.write"),
                                    QStringLiteral("Не удалось записать файл \"%s\""));
        break;
    }
    return SafeFormat(pattern, path);
}

void SetError(QString* error, TFault fault, const QString& path)
{
    if (error)
        *error = FaultText(fault, path);
}

void SetError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

void SetErrno(QString* error, TFault fault, const QString& path, int err)
{
    if (error)
        *error = FaultText(fault, path) + QStringLiteral(": ") + SystemText(err);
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
        fd = ::openat(at, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | (noFollow ? O_NOFOLLOW : 0));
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
        SetError(error, TFault::NotAFileName, path);
        return -1;
    }
    QString root;
    {
        std::lock_guard lock(RootMutex);
        root = Root;
    }
    const bool below = !root.isEmpty() && (parent == root || parent.startsWith(root + u'/'));
    if (!below) {
        const int fd = OpenDirAt(AT_FDCWD, QFile::encodeName(parent).constData(), false);
        if (fd < 0) {
            err = errno;
            SetErrno(error, TFault::OpenFolder, parent, err);
        }
        return fd;
    }
    Fd dir(OpenDirAt(AT_FDCWD, QFile::encodeName(root).constData(), false));
    if (dir.get() < 0) {
        err = errno;
        SetErrno(error, TFault::OpenFolder, root, err);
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
                SetError(error, TFault::SymbolicLink, reached);
            else
                SetErrno(error, TFault::OpenFolder, reached, err);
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
            SetError(error, TFault::SymbolicLink, path);
            return false;
        }
        if (!S_ISREG(st.st_mode)) {
            SetError(error, TFault::NotARegularFile, path);
            return false;
        }
        if (mode == kKeepFileMode)
            rights = st.st_mode & 0777;
    } else if (errno != ENOENT) {
        SetErrno(error, TFault::WriteFile, path, errno);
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
        SetErrno(error, TFault::CreateFile, path, errno);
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
        if (produceError.isEmpty())
            SetError(error, TFault::WriteFile, path);
        else
            SetError(error, produceError);
        return false;
    }
    if (ok && ::renameat(dir.get(), temp.constData(), dir.get(), name.constData()) != 0) {
        err = errno;
        ok = false;
    }
    if (!ok) {
        ::unlinkat(dir.get(), temp.constData(), 0);
        SetErrno(error, TFault::WriteFile, path, err);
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
        SetErrno(error, TFault::OpenFile, path, errno);
        return false;
    }
    Fd fd(raw);
    struct stat st;
    if (::fstat(fd.get(), &st) != 0) {
        SetErrno(error, TFault::OpenFile, path, errno);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        SetError(error, TFault::NotARegularFile, path);
        return false;
    }
    if (st.st_size > limit) {
        SetError(error, TFault::TooLarge, path);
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
            SetErrno(error, TFault::ReadFile, path, errno);
            return false;
        }
        if (n == 0)
            break;
        // A file growing while it is read is cut at the limit.
        if (out.size() + n > limit) {
            SetError(error, TFault::TooLarge, path);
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
            SetError(error, TFault::SymbolicLink, path);
        else
            SetErrno(error, TFault::CreateFile, path, errno);
        return -1;
    }
    Fd fd(raw);
    struct stat st;
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        SetError(error, TFault::NotARegularFile, path);
        return -1;
    }
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
        SetErrno(error, TFault::CreateFile, path, errno);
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
