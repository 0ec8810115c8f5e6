#pragma once
// The style every window of the program is drawn in.
#include <QStyle>

class QToolBar;

namespace pulvex {

// Fusion, except that the icons of the menu bar's and tool bars' overflow buttons are
// read from Qt's resources when such a button is first drawn, not when the bar is made:
// reading them had Qt load every image-format plugin (and Qt Svg with them) before the
// main window could show, though the buttons only appear on a window too narrow for
// its bars. The pictures are Fusion's own.
QStyle* CreateProgramStyle();

// Names the family the default font is drawn in. Without a desktop theme the default
// font asks for "Sans Serif", a name the font configuration resolves: Qt then looks it
// up anew for every size, weight and script the windows use, each time failing over
// to the family it resolves to (about a millisecond at start-up). The letters drawn
// are the same.
void NameTheDefaultFontFamily();

// The main window's tool bar: 6 px around its buttons and 4 px between them, no panel
// of its own but a one-pixel line along its bottom in the window's colour darkened. Drawn
// by the program's style: a style sheet would route the bar and every button in it
// through Qt's style-sheet style, at start-up and in every later size hint and paint.
void LookAsMainToolBar(QToolBar* bar);

// A caption strip in the palette's selection colours: `strip` filled with the highlight,
// the labels in it written in the highlighted text's colour. The strip's other widgets
// keep the window's colours.
void LookAsSelectedStrip(QWidget* strip);

} // namespace pulvex
