// The open lock held by another process: Open gives up after 3 s; a holder that dies
// leaves nothing behind.

#include "DriverFixture.h"

#include "platform/ipc/NamedLock.h"

#include <chrono>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class OpenLock : public TDriverFixture {
protected:
    // A child process that takes the lock, says so through a pipe and waits to be killed.
    pid_t StartHolder()
    {
        int ready[2];
        EXPECT_EQ(::pipe(ready), 0);
        pid_t pid = ::fork();
        if (pid == 0) {
            ::close(ready[0]);
            ipc::TNamedLock lock("QORVEL3_OPEN_MUTEX");
            char ok = lock.Create() && lock.Wait(0) == ipc::TNamedLock::TWaitResult::Acquired;
            (void)!::write(ready[1], &ok, 1);
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        char ok = 0;
        EXPECT_EQ(::read(ready[0], &ok, 1), 1);
        EXPECT_EQ(ok, 1);
        ::close(ready[0]);
        return pid;
    }

    void KillHolder(pid_t pid)
    {
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
    }
};

TEST_F(OpenLock, HeldByAnotherProcessTimesOutAfterThreeSeconds)
{
    Load();
    pid_t holder = StartHolder();
    auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(qorvel::Open(nullptr), nullptr);
    auto waited = std::chrono::steady_clock::now() - started;
    KillHolder(holder);
    EXPECT_GE(waited, std::chrono::milliseconds(2990));
    EXPECT_LT(waited, std::chrono::milliseconds(10000)); // bounded, with room for a busy machine
    EXPECT_EQ(LogLines().back(), "Device 0 open error: mutex waiting timeout or failed");
}

TEST_F(OpenLock, DeadHolderReleasesIt)
{
    Load();
    KillHolder(StartHolder());
    auto started = std::chrono::steady_clock::now();
    qorvel::DEVCB* cb = qorvel::Open(nullptr);
    EXPECT_NE(cb, nullptr);
    // A wait for the lock would have ended in failure after 3 s.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(2900));
    qorvel::Close(cb);
}

TEST(NamedLock, TwoOwnersInOneProcessExcludeEachOther)
{
    char pattern[] = "/tmp/qorvel_lock_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    ipc::SetNamedLockFolder(pattern);
    ipc::TNamedLock first("L");
    ipc::TNamedLock second("L");
    ASSERT_TRUE(first.Create());
    ASSERT_TRUE(second.Create());
    EXPECT_EQ(first.Wait(0), ipc::TNamedLock::TWaitResult::Acquired);
    EXPECT_EQ(second.Wait(50), ipc::TNamedLock::TWaitResult::Timeout);
    first.Release();
    EXPECT_EQ(second.Wait(0), ipc::TNamedLock::TWaitResult::Acquired);
    second.Close();
    first.Close();
    ipc::SetNamedLockFolder("/tmp");
    std::filesystem::remove_all(pattern);
}

} // namespace
