#pragma once
// The style every window of the program is drawn in.
#include <QStyle>

namespace pulvex {

// Fusion, except that the icons of the menu bar's and tool bars' overflow buttons are
// read from Qt's resources when such a button is first drawn, not when the bar is made:
// reading them had Qt load every image-format plugin (and Qt Svg with them) before the
// main window could show, though the buttons only appear on a window too narrow for
// its bars. The pictures are Fusion's own.
QStyle* CreateProgramStyle();

} // namespace pulvex
