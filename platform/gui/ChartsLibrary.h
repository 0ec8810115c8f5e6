#pragma once
// Qt Charts (with the OpenGL libraries it brings) is no dependency of the program
// file: most runs never show a chart, and mapping it cost every start. The windows
// that hold charts load it before they make one.
class QWidget;

namespace pulvex {

// The library's file name; a test points it at one that is not there.
extern const char* ChartsLibraryName;

// Loads Qt Charts into the program's global scope, so the program's own calls into
// it resolve there; where it is linked in already there is nothing to do. False,
// after an error box over `owner` with the loader's reason, when it will not load:
// the window that wanted charts is not opened, the program goes on. Only a load
// that succeeded is kept: a library put back is found without a restart.
bool LoadChartsLibrary(QWidget* owner);

} // namespace pulvex
