#pragma once
// The program variant switch the results view reads. The main window owns and
// sets it (with the other option values); this declaration matches its own.

namespace pulvex {

// True in the online variant: the view then shows Statistics, Atlas and Music.
extern bool OnlineVariant;

} // namespace pulvex
