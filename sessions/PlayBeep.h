#pragma once
#include <QString>

namespace pulvex {

// Plays BeepSoundFile without waiting; a beep still playing is cut off by the next.
// True when playing started (the file is known and loads); nothing is reported.
bool PlayBeep();

} // namespace pulvex
