#pragma once

namespace pulvex {

// Module initialisation in the program's order: language tables, text tree,
// paths. Safe to call more than once.
void InitializeModules();
// Loads Qt's own translations for the interface language (part of the above).
// False when they are not installed; the program then runs with Qt's English.
bool InstallQtTranslations();
// Takes the database folder for this copy of the program. False, after telling
// the user, when another copy works on it: two copies would overwrite each
// other's edits.
bool LockDatabaseFolder();

// The program block: the title, then the windows, each created once and hidden,
// the main window first. The main window fills its lists when first shown.
void CreateApplicationWindows();
// Destroys the windows, then finalises the modules in reverse order.
void FinalizeModules();

} // namespace pulvex
