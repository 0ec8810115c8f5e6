/*
 * Scrambles passwords, supplies the default scrambled password, and moves a scrambled password to
 * and from its file as byte pairs, low byte first. The scrambled form is what gets stored and
 * compared, so a value read from the file can be compared with ScramblePassword of what the user
 * types.
 */
#include "mainwindow/PasswordLock.h"

#include "platform/core/DataFiles.h"
#include "shell/Errors.h"

#include <cstdint>

namespace pulvex {

namespace {
constexpr uint32_t Seed = 0x3B9AC9E5u;
constexpr uint32_t Multiplier = 134775813u;
constexpr uint32_t Addend = 7919u;
} // namespace

QString ScramblePassword(const QString& s)
{
    QString result;
    uint32_t key = Seed;
    // Only the low byte of each character is used, and only the first s.size() mod 256 characters:
    // a 300-character input gives 44 scrambled characters.
    const int n = int(s.size() % 256);
    result.reserve(n);
    for (int i = 0; i < n; ++i) {
        const uint32_t c = (s.at(i).unicode() & 0xFFu) ^ ((key >> 8) & 0xFFFFu);
        result.append(QChar(char16_t(c)));
        // The key advances by each output's low byte, so every character's mask depends on all the
        // output before it.
        key = (key + (c & 0xFFu)) * Multiplier + Addend;
    }
    return result;
}

QString DefaultScrambledPassword()
{
    static const char16_t units[] = {0x9afa, 0x9920, 0x482d, 0x685e, 0x74a6};
    return QString(reinterpret_cast<const QChar*>(units), 5);
}

bool ReadPasswordFile(const QString& fileName, QString& pwd)
{
    QByteArray bytes;
    if (!ReadSettingsFile(fileName, bytes))
        return false;
    pwd.clear();
    // A trailing odd byte is dropped; an empty file gives an empty password and true.
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
        pwd.append(QChar(char16_t(uint8_t(bytes[i]) | (uint8_t(bytes[i + 1]) << 8))));
    return true;
}

void WritePasswordFile(const QString& fileName, const QString& pwd)
{
    QByteArray bytes;
    bytes.reserve(pwd.size() * 2);
    for (QChar c : pwd) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    // Truncating in place would leave an empty file, and so an empty password,
    // after a failed write.
    QString error;
    if (!WriteWholeFile(fileName, bytes, &error))
        throw EFileError(error);
}

} // namespace pulvex
