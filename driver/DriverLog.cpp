#include "driver/DriverLog.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace qorvel {

namespace {

// The data threads log too; the records and the file are shared with them.
std::mutex LogLock;
LOGSLOT Slots[MAXPROCS];
int SlotCount = 0;

int FindSlot()
{
    const auto pid = static_cast<std::int32_t>(::getpid());
    for (int i = 0; i < SlotCount; ++i)
        if (Slots[i].ProcessId == pid)
            return i;
    return -1;
}

// The log file for writing, or -1. A link in its place is never followed and anything
// but a regular file (a FIFO would block the open, or the writes) is left alone.
int OpenLogFile(const char* fileName, int mode)
{
    int fd = ::open(fileName, O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | mode, 0666);
    if (fd < 0)
        return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

std::string FormatInt(const char* format, int value)
{
    char text[256];
    int length = std::snprintf(text, sizeof text, format, value);
    if (length < 0)
        return {};
    return std::string(text,
                       static_cast<std::size_t>(length) < sizeof text ? length : sizeof text - 1);
}

int LogAttach(std::string_view libraryFileName)
{
    std::lock_guard lock(LogLock);
    if (SlotCount >= MAXPROCS)
        return -1;
    const int index = SlotCount;
    LOGSLOT& slot = Slots[index];
    slot = LOGSLOT{};
    slot.ProcessId = static_cast<std::int32_t>(::getpid());
    std::string name(libraryFileName.substr(0, sizeof slot.FileName - 1));
    // The extension is what follows the last "." that is not the first character.
    auto dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0)
        name.resize(dot);
    name += FormatInt("_%d.log", index);
    std::strncpy(slot.FileName, name.c_str(), sizeof slot.FileName - 1);
    ++SlotCount;
    return index;
}

void LogCreateFile()
{
    std::string fileName;
    {
        std::lock_guard lock(LogLock);
        int index = FindSlot();
        if (index < 0)
            return;
        fileName = Slots[index].FileName;
    }
    // Emptied only once it is known to be a regular file of its own name.
    if (int fd = OpenLogFile(fileName.c_str(), 0); fd >= 0) {
        (void)!::ftruncate(fd, 0);
        ::close(fd);
    }
    std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char line[64];
    std::snprintf(line, sizeof line, "Driver loaded %02d-%02d-%04d at %02d:%02d:%02d\n",
                  local.tm_mday, local.tm_mon + 1, local.tm_year + 1900, local.tm_hour,
                  local.tm_min, local.tm_sec);
    LogText(line);
}

bool LogDetach()
{
    std::lock_guard lock(LogLock);
    int index = FindSlot();
    if (index < 0)
        return false;
    for (int i = index; i + 1 < SlotCount; ++i)
        Slots[i] = Slots[i + 1];
    --SlotCount;
    Slots[SlotCount] = LOGSLOT{};
    return true;
}

int LogText(std::string_view text)
{
    std::lock_guard lock(LogLock);
    int index = FindSlot();
    if (index < 0)
        return 0;
    int fd = OpenLogFile(Slots[index].FileName, O_APPEND);
    if (fd < 0)
        return 0;
    const char* data = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        ssize_t n = ::write(fd, data, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    ::close(fd);
    return 1;
}

int LogPrintf(const char* format, int value)
{
    return LogText(FormatInt(format, value));
}

} // namespace qorvel
