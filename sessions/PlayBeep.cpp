#include "sessions/PlayBeep.h"

#include "platform/core/ProgramModule.h"
#include "sessions/BeepSound.h"
#include "shell/Paths.h"

#include <QFileInfo>

namespace pulvex {

bool PlayBeep()
{
    if (BeepSoundFile.isEmpty() || !QFileInfo::exists(BeepSoundFile))
        return false;
    // The player is a module loaded with the first beep.
    static TProgramModuleEntry<PlayBeepEntry> player(PULVEX_SOUND_NAME, "PulvexPlayBeep",
                                                     kBeepSoundInterface);
    const PlayBeepEntry play = player.Get();
    return play && play(&BeepSoundFile);
}

} // namespace pulvex
