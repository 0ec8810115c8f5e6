#pragma once
// Hands the program's session dialogs and windows and its results view to the
// main window.
namespace pulvex {

// Before the main window is created; the main window creates the view.
void InstallProgramResultsView();

// Before the main window is created.
void InstallProgramSeanceWindows();

} // namespace pulvex
