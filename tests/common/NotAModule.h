#pragma once
// A file where a program module is looked for that exists but is no shared object:
// the loader's reason is about that file.
#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace pulvex::test {

// `name` in `dir`; its path, local 8-bit as the module files want it.
inline QByteArray PutNotAModule(const QTemporaryDir& dir, const char* name)
{
    QFile broken(dir.filePath(QString::fromLatin1(name)));
    EXPECT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a shared object\n");
    return broken.fileName().toLocal8Bit();
}

} // namespace pulvex::test
