#include "sessions/game/DataExchange.h"

#include <cstring>
#include <string>

namespace pulvex {

namespace {

constexpr std::size_t kSizeOffset = 4;

} // namespace

TDataExchange::~TDataExchange()
{
    Close();
}

std::uint32_t TDataExchange::ReadWord(std::size_t offset) const
{
    const std::uint8_t* p = pMem + offset;
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

void TDataExchange::WriteWord(std::size_t offset, std::uint32_t v)
{
    std::uint8_t* p = pMem + offset;
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
    p[2] = std::uint8_t(v >> 16);
    p[3] = std::uint8_t(v >> 24);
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
    if (ok) {
        pMem = FMap.Data();
        if (FMap.Created())
            WriteWord(0, CreateSize);
        FMemSize = ReadWord(0);
        // A header that claims more than the object holds would read past the mapping.
        ok = FMemSize > HeaderSize + 1 && FMemSize <= FMap.MappedSize();
        if (ok)
            FBufSize = FMemSize - 9;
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
    // elsewhere; a peer that still has them mapped keeps working on its own.
    if (pMem && FMap.Created()) {
        FMap.Unlink();
        FMutex.Unlink();
    }
    FMap.Close();
    FMutex.Close();
    pMem = nullptr;
    FMemSize = 0;
    FBufSize = 0;
}

bool TDataExchange::Acquire()
{
    // A holder that died left nothing behind: the kernel dropped its lock.
    if (FMutex.Wait(WaitMs) != ipc::TSharedLock::TWaitResult::Acquired)
        return false;
    if (FMap.ObjectSize() < FMemSize) {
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
    const std::uint64_t size = ReadWord(kSizeOffset);
    const std::uint64_t n = std::uint64_t(len) + 1;
    // Size is the peer's word: beyond the area it is no offset to write at.
    if (size <= FBufSize && size + 4 + n <= FBufSize) {
        const std::size_t at = HeaderSize + std::size_t(size);
        WriteWord(at, std::uint32_t(n));
        std::memcpy(pMem + at + 4, script.constData(), std::size_t(len));
        pMem[at + 4 + std::size_t(len)] = 0;
        WriteWord(kSizeOffset, std::uint32_t(size + 4 + n));
    }
    return ReleaseLock();
}

bool TDataExchange::Recv(QByteArray& MS)
{
    if (!IsOpen() || !Acquire())
        return false;
    const std::uint32_t size = ReadWord(kSizeOffset);
    bool result = false;
    if (size > 0 && size <= FBufSize) {
        MS.append(reinterpret_cast<const char*>(pMem + HeaderSize), qsizetype(size));
        WriteWord(kSizeOffset, 0);
        result = true;
    }
    return ReleaseLock() && result;
}

bool TDataExchange::Clear()
{
    if (!IsOpen() || !Acquire())
        return false;
    bool result = false;
    if (ReadWord(kSizeOffset) != 0) {
        WriteWord(kSizeOffset, 0);
        result = true;
    }
    return ReleaseLock() && result;
}

} // namespace pulvex
