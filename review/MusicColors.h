#pragma once
// The heart-song chart colours from the program folder's "music.ini".
#include "midi/heartsong/HeartSong.h"

#include <QString>

namespace pulvex {

// A missing file or key, or a value that is not a colour text, keeps the
// default; a file that cannot be read keeps them all and says why in error.
TMusicColors LoadMusicColors(const QString& fileName, QString& error);

} // namespace pulvex
