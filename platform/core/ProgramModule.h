#pragma once
// Parts of the program that bring heavy libraries (the sound and MIDI devices) are
// modules of their own, loaded when first used rather than with every start.
#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <string>

namespace pulvex {

// A module's file name, looked for beside the program, and where the build put it.
struct TProgramModuleFiles {
    const char* Name;
    const char* Built;
};

// The address of `entry` in the module `fileName`, looked for beside the running
// program first (its folder as laid out), then at `builtPath`, where the build put
// it; null when neither loads, with the loader's reason in `error` when asked: that
// of the first copy that exists, the one meant to load. A module once loaded stays
// for the program's run: its threads and callbacks may outlive any user.
inline void* LoadProgramModuleEntry(const char* fileName, const char* builtPath, const char* entry,
                                    std::string* error = nullptr)
{
    std::string beside;
    char self[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n > 0) {
        beside.assign(self, std::size_t(n));
        beside = beside.substr(0, beside.rfind('/') + 1) + fileName;
    }
    bool reasonOfACopy = false;
    for (const std::string& path : {beside, std::string(builtPath)}) {
        if (path.empty())
            continue;
        void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (module)
            if (void* address = ::dlsym(module, entry))
                return address;
        const char* reason = ::dlerror();
        if (!error || !reason || reasonOfACopy)
            continue;
        const bool exists = ::access(path.c_str(), F_OK) == 0;
        if (error->empty() || exists) {
            *error = reason;
            reasonOfACopy = exists;
        }
    }
    return nullptr;
}

} // namespace pulvex
