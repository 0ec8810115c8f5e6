#include "sessions/game/DataExchange.h"

#include <cerrno>
#include <string>
#include <unistd.h>

namespace pulvex {

namespace {

constexpr std::size_t kSizeOffset = 4;

// Repeats `call(bytes done so far)` until all `n` bytes are done; false when the object
// ended first or the call failed.
template <typename Call> bool EveryByte(std::size_t n, Call call)
{
    std::size_t done = 0;
    while (done < n) {
        const ssize_t r = call(done);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return false;
        done += std::size_t(r);
    }
    return true;
}

} // namespace

TDataExchange::~TDataExchange()
{
    Close();
}

// The peer may shrink the object at any moment, lock or no lock: a mapped byte past its
// end would kill this process, a read or write on the descriptor only comes up short.
bool TDataExchange::ReadAt(std::size_t offset, void* to, std::size_t n) const
{
    auto* p = static_cast<char*>(to);
    return EveryByte(n, [&](std::size_t done) {
        return ::pread(FMap.Descriptor(), p + done, n - done, off_t(offset + done));
    });
}

bool TDataExchange::WriteAt(std::size_t offset, const void* from, std::size_t n)
{
    const auto* p = static_cast<const char*>(from);
    return EveryByte(n, [&](std::size_t done) {
        return ::pwrite(FMap.Descriptor(), p + done, n - done, off_t(offset + done));
    });
}

bool TDataExchange::ReadWord(std::size_t offset, std::uint32_t& v) const
{
    std::uint8_t p[4];
    if (!ReadAt(offset, p, 4))
        return false;
    v = std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
        std::uint32_t(p[3]) << 24;
    return true;
}

bool TDataExchange::WriteWord(std::size_t offset, std::uint32_t v)
{
    const std::uint8_t p[4] = {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16),
                               std::uint8_t(v >> 24)};
    return WriteAt(offset, p, 4);
}

bool TDataExchange::Open(const char* objectName)
{
    Close();
    if (!objectName || !*objectName)
        return false;
    const std::string name(objectName);
    // The lock first: a creator holds it until its header is written, so an opener
    // never reads a half-made one.
    if (!FMutex.OpenOrCreate("mut" + name) ||
        FMutex.Wait(WaitMs) != ipc::TSharedLock::TWaitResult::Acquired) {
        Close();
        return false;
    }
    bool ok = FMap.OpenOrCreate("mem" + name, CreateSize) && FMap.MappedSize() >= HeaderSize + 1;
    if (ok && FMap.Created())
        ok = WriteWord(0, CreateSize);
    if (ok)
        ok = ReadWord(0, FMemSize);
    // A header that claims more than the object holds would reach past its end.
    if (ok)
        ok = FMemSize > HeaderSize + 1 && FMemSize <= FMap.MappedSize();
    if (ok) {
        FBufSize = FMemSize - 9;
        FOpen = true;
    }
    FMutex.Release();
    if (!ok) {
        Close();
        return false;
    }
    return true;
}

void TDataExchange::Close()
{
    // The creator's objects go with it, as named objects go with their last handle
    // elsewhere; a peer that still has them open keeps working on its own.
    if (FOpen && FMap.Created()) {
        FMap.Unlink();
        FMutex.Unlink();
    }
    FMap.Close();
    FMutex.Close();
    FOpen = false;
    FRefused = false;
    FMemSize = 0;
    FBufSize = 0;
}

bool TDataExchange::Acquire()
{
    FRefused = false;
    // A holder that died left nothing behind: the kernel dropped its lock.
    if (FMutex.Wait(WaitMs) != ipc::TSharedLock::TWaitResult::Acquired)
        return false;
    if (FMap.ObjectSize() < FMemSize) {
        FRefused = true;
        FMutex.Release();
        return false;
    }
    return true;
}

bool TDataExchange::ReleaseLock()
{
    return FMutex.Release();
}

bool TDataExchange::Send(const QByteArray& script)
{
    const qsizetype len = script.indexOf('\0') < 0 ? script.size() : script.indexOf('\0');
    if (len == 0 || !IsOpen())
        return true;
    if (!Acquire())
        return false;
    std::uint32_t word = 0;
    const bool read = ReadWord(kSizeOffset, word);
    const std::uint64_t size = word;
    const std::uint64_t n = std::uint64_t(len) + 1;
    // Size is the peer's word: beyond the area it is no offset to write at.
    if (!read || size > FBufSize) {
        FRefused = true;
    } else if (size + 4 + n <= FBufSize) {
        QByteArray record(4, '\0');
        record[0] = char(n);
        record[1] = char(n >> 8);
        record[2] = char(n >> 16);
        record[3] = char(n >> 24);
        record.append(script.constData(), len);
        record.append('\0');
        // The record first, then the word that shows it.
        if (!WriteAt(HeaderSize + std::size_t(size), record.constData(),
                     std::size_t(record.size())) ||
            !WriteWord(kSizeOffset, std::uint32_t(size + 4 + n)))
            FRefused = true;
    }
    return ReleaseLock();
}

bool TDataExchange::Recv(QByteArray& MS)
{
    if (!IsOpen() || !Acquire())
        return false;
    std::uint32_t size = 0;
    bool result = false;
    if (!ReadWord(kSizeOffset, size) || size > FBufSize) {
        FRefused = true;
    } else if (size > 0) {
        QByteArray bytes(qsizetype(size), Qt::Uninitialized);
        // Handed over whole or not at all.
        if (ReadAt(HeaderSize, bytes.data(), size) && WriteWord(kSizeOffset, 0)) {
            MS.append(bytes);
            result = true;
        } else {
            FRefused = true;
        }
    }
    return ReleaseLock() && result;
}

bool TDataExchange::Clear()
{
    if (!IsOpen() || !Acquire())
        return false;
    std::uint32_t size = 0;
    bool result = false;
    if (!ReadWord(kSizeOffset, size))
        FRefused = true;
    else if (size != 0) {
        result = WriteWord(kSizeOffset, 0);
        FRefused = !result;
    }
    return ReleaseLock() && result;
}

} // namespace pulvex
