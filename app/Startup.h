#pragma once

namespace pulvex {

// Module initialisation in the program's order: language tables, text tree,
// paths. Safe to call more than once.
void InitializeModules();
// The program block: the title, then the windows, each created once and hidden,
// the main window first. The main window fills its lists when first shown.
void CreateApplicationWindows();
// Destroys the windows, then finalises the modules in reverse order.
void FinalizeModules();

} // namespace pulvex
