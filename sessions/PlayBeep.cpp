#include "sessions/PlayBeep.h"

#include "platform/core/ProgramModule.h"
#include "shell/Paths.h"

#include <QFileInfo>

namespace pulvex {

bool PlayBeep()
{
    if (BeepSoundFile.isEmpty() || !QFileInfo::exists(BeepSoundFile))
        return false;
    // The player is a module loaded with the first beep.
    using Play = bool (*)(const QString*);
    static TProgramModuleEntry<Play> player(PULVEX_SOUND_NAME, "PulvexPlayBeep");
    const Play play = player.Get();
    return play && play(&BeepSoundFile);
}

} // namespace pulvex
