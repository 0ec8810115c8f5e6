#pragma once
// The driver's log: one file per process in the current folder, named after the library
// ("qorvel_v3_0.log"), created empty when the library loads; a link or a FIFO in its place
// is never written through. Each write opens the file for appending and closes it again,
// so nothing is lost when the host dies. Lines made of pieces are put together first and
// written at once, so the data threads of two devices never mix their lines.

#include <cstdint>
#include <string>
#include <string_view>

namespace qorvel {

constexpr int MAXPROCS = 4;

// One process's log record.
struct LOGSLOT {
    std::int32_t ProcessId = 0;
    char FileName[256]{};
};

// Takes a log record for the current process; the log file name is the library's file
// name with "_<index>.log" in place of its extension. -1 when every record is in use.
int LogAttach(std::string_view libraryFileName);
// Empties the current process's log file and writes the load line.
void LogCreateFile();
// Frees the current process's record; false when it had none.
bool LogDetach();

// Writes the format with one integer; the format is always one of the driver's own lines.
int LogPrintf(const char* format, int value);
// Writes plain text (names and serial numbers go here, never into a format).
int LogText(std::string_view text);

// The format with one integer, as text (printf rules: the driver's own formats only).
std::string FormatInt(const char* format, int value);

} // namespace qorvel
