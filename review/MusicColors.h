#pragma once
// The heart-song chart colours from the program folder's "music.ini".
#include "midi/heartsong/HeartSong.h"

#include <QString>

namespace pulvex {

// Name=Value lines; a key whose value is not a colour text keeps its default.
TMusicColors ParseMusicColors(const QStringList& lines);
// A missing file gives the defaults silently; one that cannot be read gives
// them too and says why in error.
TMusicColors LoadMusicColors(const QString& fileName, QString& error);

} // namespace pulvex
