#pragma once
// Folder moves and removals of the record sets, with the guarantees the
// records need: a move never replaces an existing folder, and a removal never
// follows a symbolic link out of the record's tree.
#include <QString>

namespace pulvex {

// Moves a folder (paths with or without the final "/"); false when the target
// exists or the move fails. A move onto the same path succeeds without change.
bool MoveFolderNoReplace(const QString& from, const QString& to);

// Removes the folder with everything in it, sub-folders depth first. Stops at
// the first entry that cannot be removed; true only when the folder is gone.
// A symbolic link is removed itself, never what it points at.
bool RemoveFolderTree(const QString& path);

} // namespace pulvex
