#pragma once
// Named shared memory and a named lock beside it, for mailboxes that another program
// opens under the same names. POSIX object names are global, so every name carries the
// user's id, or the text of BFB_NAMESPACE in its place: a test and the program it starts
// then meet in objects of their own. Objects are private to the user (0600) and one
// owned by someone else is refused. Descriptors never reach a started program.
#include "platform/ipc/FlockWait.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace ipc {

// "/" + name + "." + (BFB_NAMESPACE or the user id); empty when the namespace text
// cannot be part of a name (a '/', or too long).
std::string SharedObjectName(std::string_view name);

class TSharedMemory {
public:
    TSharedMemory() = default;
    ~TSharedMemory();
    TSharedMemory(const TSharedMemory&) = delete;
    TSharedMemory& operator=(const TSharedMemory&) = delete;

    // Opens the object `name`, or creates it with `createSize` zero bytes when there is
    // none; the whole object is mapped read/write. False on any failure (nothing kept).
    bool OpenOrCreate(std::string_view name, std::size_t createSize);
    void Close();
    // Removes the name (the mapping stays usable by whoever has it open). Names outlive
    // their processes here, so the creator takes them away when it is done.
    void Unlink();

    bool IsOpen() const { return FData != nullptr; }
    bool Created() const { return FCreated; }
    std::uint8_t* Data() const { return FData; }
    // The object's descriptor, for pread/pwrite that fail where a shrunk mapping would fault.
    int Descriptor() const { return FFd; }
    std::size_t MappedSize() const { return FMapped; }
    // The object's size now: another process may have shrunk it since it was mapped,
    // and touching mapped bytes past it would kill this process. 0 on failure.
    std::size_t ObjectSize() const;

private:
    int FFd = -1;
    std::string FName;
    std::uint8_t* FData = nullptr;
    std::size_t FMapped = 0;
    bool FCreated = false;
};

// An exclusive lock on a named shared object of its own. flock belongs to the open file,
// so the kernel drops it when its holder dies, and two locks of one process exclude each
// other as two processes do.
class TSharedLock {
public:
    using TWaitResult = TLockWait;

    TSharedLock() = default;
    ~TSharedLock();
    TSharedLock(const TSharedLock&) = delete;
    TSharedLock& operator=(const TSharedLock&) = delete;

    bool OpenOrCreate(std::string_view name);
    bool IsOpen() const { return FFd >= 0; }
    TWaitResult Wait(int timeoutMs);
    // False when the lock could not be given back.
    bool Release();
    void Close();
    void Unlink();

private:
    int FFd = -1;
    std::string FName;
    bool FHeld = false;
};

} // namespace ipc
