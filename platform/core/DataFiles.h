#pragma once
// Reading and writing the program's own files so that nothing is lost and
// nothing outside is touched: a whole-file rewrite either lands complete or
// leaves the old file as it was, a write never follows a symbolic link inside
// the program folder, the records stay private to their owner, and a FIFO or
// device standing where a data file should be is refused instead of waited on.
#include <QByteArray>
#include <QString>

#include <sys/types.h>

#include <functional>

namespace pulvex {

// The folder below which no symbolic link is ever followed when writing (the
// program folder). Outside it only the last entry of a path is checked.
void SetPrivateRoot(const QString& folder);
QString PrivateRoot();

// For WriteWholeFile: the replaced file's own permissions (0600 for a new file).
inline constexpr mode_t kKeepFileMode = mode_t(-1);

// Replaces the file `path` by exactly `bytes`: a new file is written beside the
// old one, checked (every byte written, synced, its size), and only then renamed
// over it. False with the reason in `error` when anything failed; the old file
// is then whole and no temporary file is left. A path whose last entry or a
// folder below the private root is a symbolic link is refused. The new file
// gets `mode` (or kKeepFileMode), whatever the umask.
bool WriteWholeFile(const QString& path, const QByteArray& bytes, QString* error = nullptr,
                    mode_t mode = 0600);

// Writes the bytes a producer hands over; false once a write failed (the
// producer should then stop).
using TFileSink = std::function<bool(const char* data, qint64 size)>;
// Makes the file's content piece by piece, so a large file never sits in memory
// whole; false (with a reason, or none) gives up and leaves the old file.
using TFileProducer = std::function<bool(const TFileSink& write, QString* error)>;
// WriteWholeFile for content made while it is written: the same checks, the
// same all-or-nothing replacement.
bool WriteWholeFileFrom(const QString& path, const TFileProducer& produce,
                        QString* error = nullptr, mode_t mode = 0600);

// Reads the whole of a regular file. Opens without blocking and refuses
// anything else (a FIFO, a device, a folder), so a planted FIFO cannot hang the
// caller. False with the reason in `error`; `bytes` is then empty.
bool ReadRegularFile(const QString& path, QByteArray& bytes, QString* error = nullptr);

// No settings file of the program holds more than a few KB; a larger one is
// planted or damaged, and reading it would only bloat the start-up.
inline constexpr qint64 kMaxSettingsFileSize = qint64(4) << 20;

// ReadRegularFile for the settings files (options, colours, atlas, password):
// one larger than kMaxSettingsFileSize is refused as too large, unread.
bool ReadSettingsFile(const QString& path, QByteArray& bytes, QString* error = nullptr);

// Opens a regular file for appending or rewriting in place, creating it with
// mode 0600: never through a symbolic link, never waiting on a FIFO. The file is
// not truncated. The descriptor (close-on-exec) or -1 with `error`.
int OpenFileForWriting(const QString& path, QString* error = nullptr);

// Makes one folder (the last entry of `path`; its parent must exist) with mode
// 0700, whatever the umask, without following a link below the private root.
// 0 or the errno of the failure (EEXIST when the entry is taken).
int MakePrivateFolder(const QString& path);

// Takes group and others' rights away from an existing folder of ours; a link
// or someone else's folder is left alone. False when it could not be done.
bool MakeFolderPrivate(const QString& path);

} // namespace pulvex
