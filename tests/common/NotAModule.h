#pragma once
// A file where a program module is looked for that exists but is no shared object: the
// loader's reason for it must win over that of a copy that does not exist.
#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace pulvex::test {

// Its path, local 8-bit as the module files want it.
inline QByteArray PutNotAModule(const QTemporaryDir& dir)
{
    QFile broken(dir.filePath(QStringLiteral("not_a_module.so")));
    EXPECT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a shared object\n");
    return broken.fileName().toLocal8Bit();
}

} // namespace pulvex::test
