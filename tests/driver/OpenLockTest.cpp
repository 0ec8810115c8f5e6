// The open lock held by another process: Open gives up after 3 s; a holder that dies
// leaves nothing behind. The lock lies in the user's own runtime folder, and neither the
// lock nor the log is opened through a link or blocks on a FIFO.

#include "DriverFixture.h"

#include "platform/ipc/NamedLock.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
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
    EXPECT_LT(waited, std::chrono::seconds(60)); // bounded: a hang guard, not a measure
    EXPECT_EQ(LogLines().back(), "Device 0 open error: mutex waiting timeout or failed");
}

TEST_F(OpenLock, DeadHolderReleasesIt)
{
    Load();
    KillHolder(StartHolder());
    // A wait for the lock would have ended in failure after 3 s.
    qorvel::DEVCB* cb = qorvel::Open(nullptr);
    EXPECT_NE(cb, nullptr);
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
    ipc::SetNamedLockFolder({});
    std::filesystem::remove_all(pattern);
}

} // namespace

namespace {

// Fails the test (the process dies of the alarm) instead of hanging when a call blocks.
class HangGuard {
public:
    HangGuard() { ::alarm(20); }
    ~HangGuard() { ::alarm(0); }
};

class PlantedLock : public TDriverFixture {
protected:
    std::filesystem::path LockFile() const { return Folder() / "QORVEL3_OPEN_MUTEX.lock"; }
    std::filesystem::path Elsewhere() const { return Folder() / "elsewhere"; }
};

// What another user could put in the lock's place: the driver neither hangs on it nor
// follows it, and refuses to load as without a lock.
TEST_F(PlantedLock, FifoOrLinkInTheLocksPlaceRefusesTheLoadWithoutHanging)
{
    for (const char* planted : {"fifo", "link"}) {
        SCOPED_TRACE(planted);
        std::filesystem::remove(LockFile());
        std::filesystem::create_directory(Elsewhere());
        // A link to a lock file of someone else's, which would be shared by following it.
        const auto target = Elsewhere() / "target.lock";
        std::ofstream(target).close();
        if (std::string(planted) == "fifo")
            ASSERT_EQ(::mkfifo(LockFile().c_str(), 0600), 0);
        else
            std::filesystem::create_symlink(target, LockFile());
        d2xx::SetSimulatorConfig({});
        {
            HangGuard guard;
            EXPECT_FALSE(qorvel::Attach("/opt/Pulvex/qorvel_v3.so"));
        }
        EXPECT_EQ(LogLines().back(), "Driver loading error: CreateMutex failed");
        qorvel::Detach();
    }
}

// A link or a FIFO named like the log: loading truncates nothing through it and waits
// for nobody; the driver runs without its log.
TEST_F(PlantedLock, LogNeverFollowsALinkNorBlocksOnAFifo)
{
    const auto log = Folder() / "qorvel_v3_0.log";
    std::filesystem::create_directory(Elsewhere());
    const auto victim = Elsewhere() / "notes.txt";
    {
        std::ofstream(victim) << "keep me\n";
    }
    for (const char* planted : {"link", "fifo"}) {
        SCOPED_TRACE(planted);
        std::filesystem::remove(log);
        if (std::string(planted) == "fifo")
            ASSERT_EQ(::mkfifo(log.c_str(), 0600), 0);
        else
            std::filesystem::create_symlink(victim, log);
        {
            HangGuard guard;
            Load();
            qorvel::DEVCB* cb = qorvel::Open(nullptr);
            EXPECT_NE(cb, nullptr);
            qorvel::Close(cb);
            qorvel::Detach();
        }
        std::ifstream in(victim);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(text, "keep me\n");
        EXPECT_FALSE(std::filesystem::is_regular_file(std::filesystem::symlink_status(log)));
    }
}

TEST(UserRuntimeFolder, PrivateRuntimeFolderOrAnOwnFolderInTmp)
{
    char pattern[] = "/tmp/qorvel_runtime_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::filesystem::path base = pattern;
    const auto privateDir = base / "private";
    const auto openDir = base / "open";
    const auto linkDir = base / "link";
    std::filesystem::create_directory(privateDir);
    std::filesystem::permissions(privateDir, std::filesystem::perms::owner_all);
    std::filesystem::create_directory(openDir);
    std::filesystem::permissions(openDir, std::filesystem::perms::owner_all |
                                              std::filesystem::perms::group_all |
                                              std::filesystem::perms::others_all);
    std::filesystem::create_directory_symlink(privateDir, linkDir);
    const std::string own = "/tmp/qorvel3-" + std::to_string(::geteuid());

    const char* saved = std::getenv("XDG_RUNTIME_DIR");
    const std::string savedText = saved ? saved : "";
    const struct {
        std::string runtime; // empty: unset
        std::string folder;
    } cases[] = {
        {privateDir.string(), privateDir.string()},
        {"", own},
        {openDir.string(), own},  // others may enter it
        {linkDir.string(), own},  // a link to a folder
        {"relative/dir", own},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.runtime);
        if (c.runtime.empty())
            ::unsetenv("XDG_RUNTIME_DIR");
        else
            ::setenv("XDG_RUNTIME_DIR", c.runtime.c_str(), 1);
        EXPECT_EQ(ipc::UserRuntimeFolder(), c.folder);
        EXPECT_EQ(ipc::NamedLockPath("L"), c.folder + "/L.lock");
    }
    struct stat st {};
    ASSERT_EQ(::lstat(own.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, ::geteuid());

    ::setenv("XDG_RUNTIME_DIR", privateDir.c_str(), 1);
    ipc::TNamedLock lock("L");
    EXPECT_TRUE(lock.Create());
    EXPECT_TRUE(std::filesystem::is_regular_file(privateDir / "L.lock"));
    lock.Close();
    if (saved)
        ::setenv("XDG_RUNTIME_DIR", savedText.c_str(), 1);
    else
        ::unsetenv("XDG_RUNTIME_DIR");
    std::filesystem::remove_all(base);
}

} // namespace
