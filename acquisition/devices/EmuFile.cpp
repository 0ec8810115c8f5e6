#include "acquisition/devices/EmuFile.h"

#include "acquisition/devices/EmuClock.h"
#include "platform/core/RtlText.h"
#include "shell/Paths.h"

#include <QFile>

#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace pulvex {

static_assert(std::endian::native == std::endian::little, "records are written from memory");

namespace {

constexpr int EmuRecordSize = 8;
constexpr size_t EmuBufferRecords = 8192;

struct TEmuReplayState {
    int File = -1;
    // Records of the current read tick not yet written.
    unsigned char Pending[EmuBufferRecords * EmuRecordSize];
    size_t PendingBytes = 0;
    std::uint32_t StartTime = 0;
    std::int64_t Replayed = 0;
};

TEmuReplayState State;

ssize_t ReadFully(int fd, void* buffer, size_t size)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, static_cast<char*>(buffer) + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += size_t(n);
    }
    return ssize_t(done);
}

} // namespace

QString EmuFileName()
{
    return AppDir + QStringLiteral("device.emu");
}

bool OpenEmuFile(bool ForReplay)
{
    CloseEmuFile();
    const QByteArray path = QFile::encodeName(EmuFileName());
    if (ForReplay) {
        // Non-blocking: a FIFO in its place must not hang the replay.
        State.File = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        return State.File >= 0;
    }
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // Truncate only once the lock is ours: a file another recorder holds is left alone.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::ftruncate(fd, 0) != 0) {
        ::close(fd);
        return false;
    }
    State.File = fd;
    return true;
}

void WriteEmuFrame(const TDataFrame& frame)
{
    if (State.File < 0)
        return;
    if (State.PendingBytes == sizeof State.Pending)
        FlushEmuFile();
    std::memcpy(State.Pending + State.PendingBytes, &frame, EmuRecordSize);
    State.PendingBytes += EmuRecordSize;
}

bool FlushEmuFile()
{
    const size_t size = State.PendingBytes;
    State.PendingBytes = 0;
    if (State.File < 0 || size == 0)
        return true;
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(State.File, State.Pending + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += size_t(n);
    }
    if (done == size)
        return true;
    if (const off_t partial = off_t(done % EmuRecordSize); partial > 0) {
        const off_t end = ::lseek(State.File, 0, SEEK_CUR);
        if (end >= partial && ::ftruncate(State.File, end - partial) == 0)
            ::lseek(State.File, end - partial, SEEK_SET);
    }
    return false;
}

bool ReadEmuFrame(void* buffer)
{
    if (State.File < 0)
        return false;
    unsigned char record[EmuRecordSize];
    // A short tail is no record: the replay starts over as at the end of the file.
    if (ReadFully(State.File, record, EmuRecordSize) != EmuRecordSize) {
        if (::lseek(State.File, 0, SEEK_SET) != 0 ||
            ReadFully(State.File, record, EmuRecordSize) != EmuRecordSize)
            return false;
    }
    std::memcpy(buffer, record, EmuRecordSize);
    return true;
}

void CloseEmuFile()
{
    FlushEmuFile();
    if (State.File >= 0)
        ::close(State.File);
    State.File = -1;
}

bool IsEmuFileOpen()
{
    return State.File >= 0;
}

void StartEmuReplay()
{
    OpenEmuFile(true);
    State.StartTime = EmuTimeGetTime();
    State.Replayed = 0;
}

bool NextEmuReplaySample(int frequency, float& sample)
{
    const std::uint32_t elapsed = EmuTimeGetTime() - State.StartTime;
    const std::int64_t due = RoundHalfEven(double(std::int64_t(elapsed) * frequency) * 0.001);
    if (due <= State.Replayed)
        return false;
    float record[2] = {0, 0};
    ReadEmuFrame(record);
    ++State.Replayed;
    sample = record[0];
    return true;
}

} // namespace pulvex
