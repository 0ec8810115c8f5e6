#pragma once
// Parts of the program that bring heavy libraries (the sound and MIDI devices) are
// modules of their own, loaded when first used rather than with every start. They
// are looked for beside the program's own file and nowhere else: a copy found
// elsewhere (a build machine's folder, the library path) would be nobody's choice.
//
// Each module exports, beside its entry, the version of the interface it was built
// for (PULVEX_MODULE_INTERFACE); the loader and the module take the number from the
// one header that declares the entry, which bumps it whenever the entry's signature
// or what it hands out changes. A module of another build is refused as a missing
// one is: calling it would run code written for another layout.
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <string>

// In a module's entry file: `entry` was built for interface `version`.
#define PULVEX_MODULE_INTERFACE(entry, version)                                                    \
    extern "C" __attribute__((visibility("default"))) const unsigned entry##Interface = (version)

namespace pulvex {

// The folder of the running program's file, with its final '/'; empty when it cannot be
// known (no /proc, the folder removed since the start). Never the current folder in
// its place: code found there is anyone's.
inline std::string RunningProgramFolder()
{
    std::string path(256, '\0');
    for (;;) {
        const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
        if (n <= 0)
            return {};
        if (std::size_t(n) < path.size()) { // not cut short
            path.resize(std::size_t(n));
            break;
        }
        if (path.size() >= (std::size_t(1) << 20))
            return {};
        path.resize(path.size() * 2);
    }
    if (path.front() != '/')
        return {};
    std::string folder = path.substr(0, path.rfind('/') + 1);
    // A file replaced since the start still names its folder (the link then ends in
    // " (deleted)"); a folder that is gone names nothing.
    struct stat st {};
    return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? folder : std::string();
}

namespace detail {
inline std::string& ProgramModuleFolderSetting()
{
    static std::string folder = RunningProgramFolder();
    return folder;
}
} // namespace detail

// The folder the modules are looked for in, with its final '/': the running program's.
inline const std::string& ProgramModuleFolder()
{
    return detail::ProgramModuleFolderSetting();
}

// For test programs, which are built away from the program's folder: the folder
// to look in from now on. The program itself never calls it.
inline void SetProgramModuleFolder(std::string folder)
{
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    detail::ProgramModuleFolderSetting() = std::move(folder);
}

// The address of `entry` in the module `fileName` beside the program; null when it
// does not load or was built for another `interface` than the caller's, with the
// reason in `error` when asked. A module once loaded stays for the program's run:
// its threads and callbacks may outlive any user.
inline void* LoadProgramModuleEntry(const char* fileName, const char* entry, unsigned interface,
                                    std::string* error = nullptr)
{
    const std::string& folder = ProgramModuleFolder();
    // Never a bare file name: the loader would search the library path for it.
    if (folder.empty()) {
        if (error)
            *error = std::string("the program's folder is unknown, ") + fileName + " not loaded";
        return nullptr;
    }
    const std::string path = folder + fileName;
    void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        const char* reason = ::dlerror();
        if (error)
            *error = reason ? reason : path;
        return nullptr;
    }
    const auto* built =
        static_cast<const unsigned*>(::dlsym(module, (std::string(entry) + "Interface").c_str()));
    if (!built || *built != interface) {
        if (error)
            *error = path + " was built for another version of the program (" + entry +
                     " interface " + (built ? std::to_string(*built) : std::string("unnumbered")) +
                     ", this program needs " + std::to_string(interface) + ")";
        // Let go, so a right one put in its place is loaded afresh at the next use.
        ::dlclose(module);
        ::dlerror();
        return nullptr;
    }
    if (void* address = ::dlsym(module, entry))
        return address;
    const char* reason = ::dlerror();
    if (error)
        *error = reason ? reason : path;
    return nullptr;
}

// A module's entry, kept once found. A load that failed is not remembered: every use
// tries again, so a module put back beside the program is found without a restart.
template <class Entry> class TProgramModuleEntry {
public:
    TProgramModuleEntry(const char* fileName, const char* entry, unsigned interface)
        : m_fileName(fileName), m_entry(entry), m_interface(interface)
    {
    }

    // Null while the module does not load, with the loader's reason in `error` when asked.
    Entry Get(std::string* error = nullptr)
    {
        if (const Entry found = m_found.load())
            return found;
        const auto found = reinterpret_cast<Entry>(
            LoadProgramModuleEntry(m_fileName, m_entry, m_interface, error));
        if (found)
            m_found = found;
        return found;
    }

private:
    const char* m_fileName;
    const char* m_entry;
    unsigned m_interface;
    std::atomic<Entry> m_found{nullptr};
};

} // namespace pulvex
