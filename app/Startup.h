#pragma once

namespace pulvex {

// Module initialisation in the program's order; safe to call more than once.
void InitializeModules();
// The program block: title, windows created hidden (main window first), shown main window.
void CreateApplicationWindows();
void FinalizeModules();

} // namespace pulvex
