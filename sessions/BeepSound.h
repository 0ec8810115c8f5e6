#pragma once
// The beep player's entry (BeepSound.cpp), loaded by PlayBeep.cpp.
class QString;

namespace pulvex {

using PlayBeepEntry = bool (*)(const QString* file);
// Bumped whenever PlayBeepEntry changes.
inline constexpr unsigned kBeepSoundInterface = 1;

} // namespace pulvex
