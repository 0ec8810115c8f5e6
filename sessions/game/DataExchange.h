#pragma once
// A one-way mailbox in named shared memory between this program and the game: whoever
// opens it first creates it. Header words MemSize (offset 0) and Size (offset 4), then
// the records back to back from offset 8, each a 32-bit length n and n bytes of
// Windows-1251 text ending in NUL; all words little-endian. The other side may write
// anything into the object and shrink it at will, so every word read from it is checked
// before use and every byte goes through the descriptor, never the mapping.
#include "platform/ipc/SharedMemory.h"

#include <QByteArray>

#include <cstdint>

namespace pulvex {

// What a game seance needs of one mailbox; tests give fakes.
class IGameMailbox {
public:
    virtual ~IGameMailbox() = default;
    virtual bool Send(const QByteArray& script) = 0;
    virtual bool Recv(QByteArray& MS) = 0;
    virtual bool Clear() = 0;
    // The last operation found the mailbox unusable: a Size word beyond the record area
    // or an object shrunk under its header. Clear then resets the word, if it can.
    virtual bool Refused() const { return false; }
};

class TDataExchange : public IGameMailbox {
public:
    static constexpr std::uint32_t CreateSize = 2097152;
    static constexpr std::uint32_t HeaderSize = 8;
    // A held lock longer than this is taken for a hung peer: the operation fails.
    static constexpr int WaitMs = 1000;

    TDataExchange() = default;
    ~TDataExchange() override;

    // Binds to the mailbox `objectName` ("mem" + name, "mut" + name). False when it
    // cannot, or when its header does not fit the object.
    bool Open(const char* objectName);
    void Close();
    bool IsOpen() const { return FOpen; }

    // Appends one record. True without writing for empty text or a closed mailbox; a
    // record that does not fit is dropped silently (a refused Size word drops it too,
    // and Refused says so). False when the lock was not had.
    bool Send(const QByteArray& script) override;
    // Appends the whole record area to MS and empties the mailbox; false (MS untouched)
    // when there was nothing, the lock was not had or the mailbox was refused.
    bool Recv(QByteArray& MS) override;
    // Empties the mailbox; false when it was empty.
    bool Clear() override;
    bool Refused() const override { return FRefused; }

    std::uint32_t BufSize() const { return FBufSize; }
    std::uint32_t MemSize() const { return FMemSize; }

private:
    // The lock, and the object still as large as the header says.
    bool Acquire();
    bool ReleaseLock();
    // False when the object ended before the last byte.
    bool ReadAt(std::size_t offset, void* to, std::size_t n) const;
    bool WriteAt(std::size_t offset, const void* from, std::size_t n);
    bool ReadWord(std::size_t offset, std::uint32_t& v) const;
    bool WriteWord(std::size_t offset, std::uint32_t v);

    ipc::TSharedMemory FMap;
    ipc::TSharedLock FMutex;
    bool FOpen = false;
    bool FRefused = false;
    std::uint32_t FMemSize = 0;
    std::uint32_t FBufSize = 0;
};

} // namespace pulvex
