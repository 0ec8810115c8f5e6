// Linked into every test program: test programs are built away from the program's
// folder, so the modules they load are the ones the build laid out beside the program.
// The program itself only ever looks beside its own file.
#include "platform/core/ProgramModule.h"

namespace {

const bool g_builtProgramModules = (pulvex::SetProgramModuleFolder(PULVEX_APP_DIR), true);

} // namespace
