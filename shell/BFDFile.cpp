#include "shell/BFDFile.h"

#include "platform/core/Cp1251.h"
#include "shell/RRDataFile.h"

#include <QFile>

#include <cerrno>
#include <mutex>
#include <unordered_map>
#include <vector>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pulvex {
namespace {

// Records written but not yet flushed, by handle. Sessions write from the GUI
// thread; the lock keeps a writer on another thread safe all the same.
constexpr size_t kFlushBytes = 64 * 1024;
std::mutex g_pendingLock;
std::unordered_map<int, std::vector<char>> g_pending;

bool LockExclusive(int fd)
{
    int rc;
    do
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    return rc == 0;
}

bool WriteAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

QByteArray MakeHeader(const QByteArray& name)
{
    QByteArray h("ECG DATA FILE\r\nVersion=1.01\r\nPatient=");
    h += name;
    h += "\r\n<DATA>";
    h += '\0';
    return h;
}

void PutFloat(char* at, float f)
{
    const auto u = std::bit_cast<uint32_t>(f);
    at[0] = char(u & 0xFF);
    at[1] = char((u >> 8) & 0xFF);
    at[2] = char((u >> 16) & 0xFF);
    at[3] = char(u >> 24);
}

TBFDHandle CreateLockedFile(const QByteArray& path, const QByteArray& header)
{
    // A file that someone has open (written or mapped) is left alone; the lock
    // is held until the name is gone.
    const int old = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (old >= 0) {
        const bool removed = LockExclusive(old) && ::unlink(path.constData()) == 0;
        ::close(old);
        if (!removed)
            return INVALID_BFD_HANDLE;
    } else if (errno != ENOENT && ::unlink(path.constData()) != 0) {
        return INVALID_BFD_HANDLE;
    }

    // Records are the owner's alone; O_EXCL already refuses a planted link.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return INVALID_BFD_HANDLE;
    if (!LockExclusive(fd) || !WriteAll(fd, header.constData(), size_t(header.size()))) {
        // A header cut short would let the records be read from a wrong offset.
        ::unlink(path.constData());
        ::close(fd);
        return INVALID_BFD_HANDLE;
    }
    return fd;
}

} // namespace

QString MakeDataFileName(const QString& folder, const QString& name, const QString& ext)
{
    return ext.isEmpty() ? folder + name : folder + name + u'.' + ext;
}

TBFDHandle CreateBFDFile(const QString& seanceID, const QString& fileName, TDB* db)
{
    QByteArray name;
    if (db && db->Patient->Find(db->GetParentIDFromID(seanceID)))
        name = ToCp1251(db->Patient->GetValue(QStringLiteral("Name")));
    // Readers take the first 00 byte for the end of the header.
    name.replace(QByteArray(1, '\0'), QByteArray());

    return CreateLockedFile(
        QFile::encodeName(MakeDataFileName(seanceID, fileName, QStringLiteral("bfd"))),
        MakeHeader(name));
}

TBFDHandle OpenRRDataFile(const QString& fileName)
{
    return CreateLockedFile(QFile::encodeName(fileName), RRDataFileHeader());
}

bool WriteBFDRecord(TBFDHandle handle, float value, float time)
{
    if (handle == INVALID_BFD_HANDLE)
        return false;
    char rec[8];
    PutFloat(rec, time);
    PutFloat(rec + 4, value);
    std::unique_lock lock(g_pendingLock);
    std::vector<char>& buffer = g_pending[handle];
    buffer.insert(buffer.end(), rec, rec + sizeof rec);
    if (buffer.size() < kFlushBytes)
        return true;
    lock.unlock();
    return FlushBFDFile(handle);
}

bool FlushBFDFile(TBFDHandle handle)
{
    if (handle == INVALID_BFD_HANDLE)
        return false;
    std::vector<char> data;
    {
        const std::lock_guard lock(g_pendingLock);
        const auto it = g_pending.find(handle);
        if (it == g_pending.end() || it->second.empty())
            return true;
        // The buffer's capacity stays with the handle for the next tick.
        data.swap(it->second);
        it->second.reserve(data.capacity());
    }
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(handle, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += size_t(n);
    }
    if (done == data.size())
        return true;
    if (const off_t partial = off_t(done % 8); partial > 0) {
        // A full disk: cut the partial record off so that later records keep
        // their places.
        const off_t end = ::lseek(handle, 0, SEEK_CUR);
        if (end >= partial && ::ftruncate(handle, end - partial) == 0)
            ::lseek(handle, end - partial, SEEK_SET);
    }
    return false;
}

bool CloseBFDFile(TBFDHandle handle)
{
    if (handle == INVALID_BFD_HANDLE)
        return false;
    const bool flushed = FlushBFDFile(handle);
    {
        const std::lock_guard lock(g_pendingLock);
        g_pending.erase(handle);
    }
    ::close(handle);
    return flushed;
}

TBFDMapping* OpenBFDMapping(const QString& fileName)
{
    auto m = std::make_unique<TBFDMapping>();
    m->FileHandle =
        ::open(QFile::encodeName(fileName).constData(), O_RDWR | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    if (m->FileHandle < 0)
        return nullptr;
    struct stat st;
    if (!LockExclusive(m->FileHandle) || ::fstat(m->FileHandle, &st) != 0 || !S_ISREG(st.st_mode) ||
        st.st_size <= 0) {
        CloseBFDMapping(m.release());
        return nullptr;
    }
    void* view =
        ::mmap(nullptr, size_t(st.st_size), PROT_READ | PROT_WRITE, MAP_SHARED, m->FileHandle, 0);
    if (view == MAP_FAILED) {
        CloseBFDMapping(m.release());
        return nullptr;
    }
    m->View = static_cast<unsigned char*>(view);
    m->ViewSize = qsizetype(st.st_size);
    unsigned char* end = m->View + m->ViewSize;
    auto* zero = static_cast<unsigned char*>(std::memchr(m->View, 0, size_t(m->ViewSize)));
    m->Records = zero ? zero + 1 : end;
    m->Count = (end - m->Records) / 8;
    return m.release();
}

bool CloseBFDMapping(TBFDMapping* mapping)
{
    if (!mapping)
        return true;
    if (mapping->View)
        ::munmap(mapping->View, size_t(mapping->ViewSize));
    if (mapping->FileHandle >= 0)
        ::close(mapping->FileHandle);
    delete mapping;
    return true;
}

} // namespace pulvex
