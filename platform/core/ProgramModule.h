#pragma once
// Parts of the program that bring heavy libraries (the sound and MIDI devices) are
// modules of their own, loaded when first used rather than with every start. They
// are looked for beside the program's own file and nowhere else: a copy found
// elsewhere (a build machine's folder, the library path) would be nobody's choice.
#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <string>

namespace pulvex {

namespace detail {
inline std::string& ProgramModuleFolderSetting()
{
    static std::string folder = [] {
        char self[PATH_MAX];
        const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
        const std::string path = n > 0 ? std::string(self, std::size_t(n)) : std::string();
        return path.substr(0, path.rfind('/') + 1); // empty when unknown
    }();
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
// does not load, with the loader's reason in `error` when asked. A module once
// loaded stays for the program's run: its threads and callbacks may outlive any user.
inline void* LoadProgramModuleEntry(const char* fileName, const char* entry,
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
    if (void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL))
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
    TProgramModuleEntry(const char* fileName, const char* entry)
        : m_fileName(fileName), m_entry(entry)
    {
    }

    // Null while the module does not load, with the loader's reason in `error` when asked.
    Entry Get(std::string* error = nullptr)
    {
        if (const Entry found = m_found.load())
            return found;
        const auto found =
            reinterpret_cast<Entry>(LoadProgramModuleEntry(m_fileName, m_entry, error));
        if (found)
            m_found = found;
        return found;
    }

private:
    const char* m_fileName;
    const char* m_entry;
    std::atomic<Entry> m_found{nullptr};
};

} // namespace pulvex
