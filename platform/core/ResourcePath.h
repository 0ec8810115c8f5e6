#pragma once
// Supplied resources (language, templates, pictures, help, atlas) were named on a
// file system that ignores letter case; they are found the same way here.
#include <QString>

namespace pulvex {

// Resolves `relative` ("Pics/Fon.png") below `baseDir`, matching each component
// without regard to case (exact match preferred). Empty when nothing matches.
QString FindPathNoCase(const QString& baseDir, const QString& relative);

} // namespace pulvex
