#pragma once
// The folder the program's modules are looked for in, pointed elsewhere for one scope:
// a folder without a module, or with a file there that is none.
#include "platform/core/ProgramModule.h"

#include <QFile>
#include <QString>

#include <string>

namespace pulvex::test {

class ScopedModuleFolder {
public:
    explicit ScopedModuleFolder(const QString& folder) : m_saved(ProgramModuleFolder())
    {
        SetProgramModuleFolder(QFile::encodeName(folder).toStdString());
    }
    ~ScopedModuleFolder() { SetProgramModuleFolder(m_saved); }
    ScopedModuleFolder(const ScopedModuleFolder&) = delete;
    ScopedModuleFolder& operator=(const ScopedModuleFolder&) = delete;

private:
    std::string m_saved;
};

} // namespace pulvex::test
