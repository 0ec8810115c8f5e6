// Linked into every test program: before anything runs, the program gets a game-mailbox
// namespace and a runtime folder (where the device driver keeps its open lock) of its own,
// named after its process. Test programs running side by side, and two runs of the suite,
// then never meet in a mailbox or wait on each other's lock. Programs a test starts
// inherit both. A test that needs yet another namespace sets it on top.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

namespace {

class OwnResources {
public:
    OwnResources()
    {
        const std::string pid = std::to_string(::getpid());
        ::setenv("BFB_NAMESPACE", ("pulvextest-" + pid).c_str(), 1);
        // mkdtemp makes it 0700: the lock code takes only a folder closed to others.
        std::string folder = "/tmp/pulvextest-" + pid + "-XXXXXX";
        if (::mkdtemp(folder.data())) {
            FFolder = folder;
            ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
        }
    }
    ~OwnResources()
    {
        // Only the process that made it: a forked child leaves through _exit, or here.
        if (FFolder.empty() || std::to_string(::getpid()) != FPid)
            return;
        std::error_code ignored;
        std::filesystem::remove_all(FFolder, ignored);
    }

private:
    std::string FFolder;
    std::string FPid = std::to_string(::getpid());
};

const OwnResources g_ownResources;

} // namespace
