#pragma once
// A real full file system for tests: a small tmpfs mounted on a temporary
// folder, filled to the last page on request. Mounting needs root (CI runs as
// root); elsewhere the test is skipped with the reason, and under CI it fails.
#include "common/Requirements.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace pulvex::test {

class FullDisk {
public:
    FullDisk() = default;
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;
    ~FullDisk()
    {
        if (Mounted)
            ::umount2(QFile::encodeName(Path()).constData(), MNT_DETACH);
    }

    // False with the reason when no file system could be mounted. `options`
    // are tmpfs's (nr_inodes= bounds the files); `at` is an existing folder to
    // mount over, by default one of its own.
    bool Mount(QString& why, const QString& options = QStringLiteral("size=256k,mode=0755"),
               const QString& at = QString())
    {
        if (::geteuid() != 0) {
            why = QStringLiteral("mounting a small tmpfs needs root");
            return false;
        }
        if (!Dir.isValid()) {
            why = QStringLiteral("no temporary folder");
            return false;
        }
        At = at;
        if (::mount("tmpfs", QFile::encodeName(Path()).constData(), "tmpfs", 0,
                    options.toUtf8().constData()) != 0) {
            why = QStringLiteral("mount of a tmpfs failed: ") + QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        Mounted = true;
        return true;
    }

    QString Path() const { return At.isEmpty() ? Dir.path() : At; }

    // Writes a filler file until the file system refuses another byte.
    void Fill()
    {
        const int fd = ::open(QFile::encodeName(Path() + QStringLiteral("/.filler")).constData(),
                              O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        const QByteArray block(4096, 'x');
        while (::write(fd, block.constData(), size_t(block.size())) > 0) {
        }
        while (::write(fd, "x", 1) > 0) {
        }
        EXPECT_EQ(errno, ENOSPC);
        ::close(fd);
    }

    void Free() { ::unlink(QFile::encodeName(Path() + QStringLiteral("/.filler")).constData()); }

private:
    QTemporaryDir Dir;
    QString At;
    bool Mounted = false;
};


} // namespace pulvex::test

// Mounts `disk` or leaves the test: skipped with the reason locally, failed under CI.
#define PULVEX_MOUNT_FULL_DISK(disk, ...)                                                         \
    do {                                                                                          \
        QString why_;                                                                             \
        if (!(disk).Mount(why_ __VA_OPT__(, ) __VA_ARGS__)) {                                     \
            if (::pulvex::test::UnderCI())                                                        \
                FAIL() << "needs a full file system under CI: " << why_.toStdString();          \
            GTEST_SKIP() << why_.toStdString();                                                   \
        }                                                                                         \
    } while (0)
