#pragma once
// Small file helpers of the exchange tests.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <gtest/gtest.h>

namespace pulvex::test {

inline void Put(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A signal file as the program writes it: the header, its 00 byte, then
// records of time (step seconds apart) and a value that varies without pattern.
inline QByteArray Bfd(int records, float step = 0.8f)
{
    QByteArray b("ECG DATA FILE\r\nVersion=1.01\r\nPatient=Orlova\r\n<DATA>");
    b += '\0';
    quint32 seed = 12345;
    for (int i = 0; i < records; ++i) {
        seed = seed * 1664525u + 1013904223u;
        const float time = float(i) * step;
        const float value = float(seed >> 8) / float(1 << 24);
        b.append(reinterpret_cast<const char*>(&time), sizeof time);
        b.append(reinterpret_cast<const char*>(&value), sizeof value);
    }
    return b;
}

inline QByteArray Get(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

} // namespace pulvex::test
